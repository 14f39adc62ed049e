/*
 * Finds the linepik runs in one shell command line, with the folder, delays and output
 * destinations of each, by reading the text and starting nothing. read_shell_command takes three
 * steps: Lexer cuts the line into tokens, Parser builds a tree of lists, pipelines and commands,
 * and Walker goes through the tree while a State carries the effect of cd and sleep to later
 * commands. Each step stops at the first thing it cannot handle; the reason ends up in
 * `not_followed`, and no runs are given. random_variable_at is a separate scan of the raw text for
 * bash's RANDOM.
 */
#include "check/schedule_shell.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace linepik {
namespace {

// A word, an operator or a redirection of the line.
struct Token {
  enum Type { word, op, redirect, end } type = end;
  // Keywords, braces and assignments are recognised by `text`, so that quotes around them turn
  // them into plain words; command names and folders go by `value`.
  std::string text = {};   // an operator's text; a word as written
  std::string value = {};  // a word with its quotes removed
  bool literal = true;  // no expansion in the word
  int fd = 1;           // a redirection's descriptor; -1 for both (&>)
  std::string target = {};  // a redirection's target, its quotes removed
};

// Goes over the line once with at_ moving forward, so one object serves one call of tokens. The
// tokens own their strings, while the lexer holds a view and needs the line to stay alive.
class Lexer {
 public:
  explicit Lexer(std::string_view line) : line_(line) {}

  // Every token, or the reason the line cannot be read.
  std::vector<Token> tokens(std::string& error) {
    std::vector<Token> all;
    while (error.empty()) {
      while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
      if (at_ >= line_.size()) break;
      // Tested where a token would start, so the # in a#b stays part of its word, as in the shell.
      if (line_[at_] == '#') break;  // a comment to the end of the line
      all.push_back(next(error));
    }
    return all;
  }

 private:
  static bool ends_word(char c) { return c == ' ' || c == '\t' || std::string_view(";&|()<>").find(c) != std::string_view::npos; }

  // Redirections are tried before operators; otherwise "&>" would be read as "&" followed by ">".
  Token next(std::string& error) {
    Token token;
    // Longer operators stand before those they begin with: with "&" ahead of "&&", `a && b` would
    // give two & tokens.
    static constexpr std::array<std::string_view, 8> operators = {"&&", "||", ";;", "|&", ";", "&", "|", "("};
    std::size_t digits = at_;
    while (digits < line_.size() && line_[digits] >= '0' && line_[digits] <= '9') ++digits;
    // Digits name a descriptor when < or > touches them: in `2>log` the 2 is one, in `sleep 2
    // >log` it is an argument.
    const bool fd_given = digits > at_ && digits < line_.size() && (line_[digits] == '>' || line_[digits] == '<');
    if (fd_given || line_[at_] == '>' || line_[at_] == '<' || line_.substr(at_).starts_with("&>")) {
      return redirection(fd_given ? std::atoi(std::string(line_.substr(at_, digits - at_)).c_str()) : -2,
                         fd_given ? digits : at_, error);
    }
    for (const std::string_view op : operators) {
      if (line_.substr(at_).starts_with(op)) {
        at_ += op.size();
        return {Token::op, std::string(op)};
      }
    }
    if (line_[at_] == ')') {
      ++at_;
      return {Token::op, ")"};
    }
    token.type = Token::word;
    const std::size_t start = at_;
    read_word(token, error);
    token.text = std::string(line_.substr(start, at_ - start));
    return token;
  }

  // `fd` is -2 when the line gives no descriptor; > then means 1 and < means 0. For `2>&1` the
  // operator grows to ">&", the target is "1", and the token ends as "dup" with fd 2.
  Token redirection(int fd, std::size_t from, std::string& error) {
    at_ = from;
    Token token{Token::redirect};
    std::string op;
    if (line_.substr(at_).starts_with("&>")) {
      fd = -1;
      op = ">";
      // Appending is not kept apart from overwriting, since what counts later is where the output
      // goes.
      at_ += line_.substr(at_).starts_with("&>>") ? 3 : 2;
    } else {
      const char direction = line_[at_++];
      if (fd == -2) fd = direction == '>' ? 1 : 0;
      op = direction;
      if (at_ < line_.size() && (line_[at_] == '>' || line_[at_] == '|' || line_[at_] == '&' ||
                                 (direction == '<' && line_[at_] == '<'))) {
        op += line_[at_++];
      }
      if (op == "<<" || op == "<>") {
        error = op == "<<" ? "a here-document" : "a descriptor opened both ways (<>)";
        return token;
      }
    }
    while (at_ < line_.size() && (line_[at_] == ' ' || line_[at_] == '\t')) ++at_;
    Token target{Token::word};
    read_word(target, error);
    // read_word stops at once on an operator or at the line's end, which leaves the target empty,
    // as in `linepik > ; x`.
    if (error.empty() && target.value.empty() && target.literal) error = "a redirection with no target";
    token.fd = fd;
    token.text = op;
    // Where an expansion leads is not known, so "$" takes its place; Walker::redirect counts it as
    // a file because it is not /dev/null.
    token.target = target.literal ? target.value : "$";
    if (op == ">&" && fd != -1 && !target.value.empty() &&
        std::all_of(target.value.begin(), target.value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      token.text = "dup";
    } else if (op == ">&") {
      token.fd = -1;  // bash: >&FILE is &>FILE
      token.text = ">";
    }
    return token;
  }

  // The word from here, its quotes and escapes removed; an expansion
  // marks it as not literal. Expansions keep their text.
  void read_word(Token& token, std::string& error) {
    // Quoted and bare parts that touch make one word: /srv/'my job'/x gives the value /srv/my
    // job/x. A blank or an operator character ends the word when it is outside quotes.
    while (at_ < line_.size() && !ends_word(line_[at_])) {
      const char c = line_[at_];
      if (c == '\\') {
        if (at_ + 1 < line_.size()) token.value += line_[at_ + 1];
        // A backslash at the very end of the line leaves at_ one past the size, so the tests on
        // at_ have to be < or >=, not ==.
        at_ += 2;
      } else if (c == '\'') {
        const std::size_t close = line_.find('\'', at_ + 1);
        if (close == std::string_view::npos) {
          error = "a single quote that nothing closes";
          return;
        }
        // Nothing is special between single quotes, so the text is taken whole, and a $ in it
        // leaves the word literal.
        token.value += line_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
      } else if (c == '"') {
        ++at_;
        while (at_ < line_.size() && line_[at_] != '"') {
          // An escaped $ or backquote is caught here, ahead of the expansion test, and so leaves
          // the word literal.
          if (line_[at_] == '\\' && at_ + 1 < line_.size()) {
            token.value += line_[at_ + 1];
            at_ += 2;
          } else if (line_[at_] == '$' || line_[at_] == '`') {
            expansion(token, error);
            if (!error.empty()) return;
          } else {
            token.value += line_[at_++];
          }
        }
        if (at_ >= line_.size()) {
          error = "a double quote that nothing closes";
          return;
        }
        ++at_;
      } else if (c == '$' || c == '`') {
        expansion(token, error);
        if (!error.empty()) return;
      } else {
        token.value += c;
        ++at_;
      }
    }
  }

  // $NAME, ${...}, $(...), $((...)) or `...`, kept as written.
  void expansion(Token& token, std::string& error) {
    const std::size_t start = at_;
    if (line_[at_] == '`') {
      const std::size_t close = line_.find('`', at_ + 1);
      if (close == std::string_view::npos) {
        error = "a backquote that nothing closes";
        return;
      }
      at_ = close + 1;
    } else if (at_ + 1 < line_.size() && (line_[at_ + 1] == '(' || line_[at_ + 1] == '{')) {
      const char open = line_[at_ + 1];
      const char close = open == '(' ? ')' : '}';
      int depth = 0;
      char quote = 0;
      // The scan starts on the opening character, which brings `depth` to 1; $(( opens two and
      // needs two closings. Brackets inside quotes are not counted, so a parenthesis in a quoted
      // awk program cannot end the $( around it too early.
      for (at_ += 1; at_ < line_.size(); ++at_) {
        const char c = line_[at_];
        if (quote != 0) {
          if (c == quote) quote = 0;
          else if (c == '\\' && quote == '"') ++at_;
        } else if (c == '\'' || c == '"') {
          quote = c;
        } else if (c == '\\') {
          ++at_;
        } else if (c == open) {
          ++depth;
        } else if (c == close && --depth == 0) {
          break;
        }
      }
      if (at_ >= line_.size()) {
        error = std::string("a $") + open + " that nothing closes";
        return;
      }
      ++at_;
    } else {
      ++at_;
      while (at_ < line_.size() && (std::isalnum(static_cast<unsigned char>(line_[at_])) || line_[at_] == '_')) ++at_;
      // Parameters such as $? and $$ are a single character that the loop for names does not take.
      if (at_ == start + 1 && at_ < line_.size() && std::string_view("?#$!@*-0123456789").find(line_[at_]) != std::string_view::npos) ++at_;
      if (at_ == start + 1) {
        token.value += '$';  // a lone $ is itself
        return;
      }
    }
    // The text stays as written, inner quotes included, because random_sleep later searches it for
    // forms such as "RANDOM % 540".
    token.value += line_.substr(start, at_ - start);
    token.literal = false;
  }

  std::string_view line_;
  std::size_t at_ = 0;
};

// The line's commands, as a tree.
struct AndOr;
// A simple command fills `words`, a group or subshell fills `body`; redirections can follow
// either. AndOr is declared ahead because a command can hold lists, which hold commands again.
struct Command {
  enum Type { simple, group, subshell } type = simple;
  std::vector<Token> words;
  std::vector<Token> redirects;
  std::vector<AndOr> body;  // of a group or a subshell
};
struct Pipeline {
  std::vector<Command> commands;
  std::vector<bool> errors_too;  // after each command but the last: |& pipes standard error too
};
// Which of && and || joined two pipelines is not kept; Walker goes through them in order.
struct AndOr {
  std::vector<Pipeline> pipelines;
};

// Compared with a word as written, and just where a command starts, so `echo done` is an ordinary
// command and a quoted 'if' an ordinary name.
const std::array<std::string_view, 14> keywords = {"if",    "then", "else",   "elif",     "fi",   "for",  "while",
                                                   "until", "do",   "done",   "case",     "esac", "select", "function"};

// A recursive descent: list calls and_or, which calls pipeline, which calls command, and command
// calls list again for what is inside brackets. They share at_, and on success each leaves it at
// the first token it did not use. Once `error` is set, their loops end.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::vector<AndOr> line(std::string& error) {
    auto all = list(error);
    // list stops at ) or }, and at an operator it has no use for, such as ;;. Inside brackets
    // command checks the closing one, but at the outermost level nothing waits for such a token.
    if (error.empty() && at_ < tokens_.size()) error = "\"" + tokens_[at_].text + "\" where a command ends";
    return all;
  }

 private:
  bool at_op(std::string_view op) const {
    return at_ < tokens_.size() && tokens_[at_].type == Token::op && tokens_[at_].text == op;
  }
  // To the Lexer a brace is a word and not an operator, so it needs a test of its own, by its text
  // as written.
  bool at_closing_brace() const {
    return at_ < tokens_.size() && tokens_[at_].type == Token::word && tokens_[at_].text == "}";
  }

  // A separator after the last item is allowed: `a; b;` gives two items, because the loop ends
  // when no token is left.
  std::vector<AndOr> list(std::string& error) {
    std::vector<AndOr> items;
    while (error.empty() && at_ < tokens_.size() && !at_op(")") && !at_closing_brace()) {
      items.push_back(and_or(error));
      if (at_op(";") || at_op("&")) ++at_;
      else break;
    }
    return items;
  }

  AndOr and_or(std::string& error) {
    AndOr item;
    item.pipelines.push_back(pipeline(error));
    while (error.empty() && (at_op("&&") || at_op("||"))) {
      ++at_;
      item.pipelines.push_back(pipeline(error));
    }
    return item;
  }

  Pipeline pipeline(std::string& error) {
    Pipeline pipe;
    pipe.commands.push_back(command(error));
    while (error.empty() && (at_op("|") || at_op("|&"))) {
      // Entry k tells about the pipe between commands k and k + 1, so there is one entry fewer
      // than there are commands.
      pipe.errors_too.push_back(tokens_[at_++].text == "|&");
      pipe.commands.push_back(command(error));
    }
    return pipe;
  }

  Command command(std::string& error) {
    Command cmd;
    if (at_ >= tokens_.size()) {
      error = "a command missing at the end";
      return cmd;
    }
    const Token& first = tokens_[at_];
    if (first.type == Token::op && first.text == "(") {
      ++at_;
      cmd.type = Command::subshell;
      cmd.body = list(error);
      if (error.empty() && !at_op(")")) error = "a ( that nothing closes";
      ++at_;
    } else if (first.type == Token::word && first.text == "{") {
      ++at_;
      cmd.type = Command::group;
      cmd.body = list(error);
      if (error.empty() && !at_closing_brace()) error = "a { that nothing closes";
      ++at_;
    } else if (first.type == Token::op) {
      error = "\"" + first.text + "\" where a command starts";
      return cmd;
    } else if (first.type == Token::word &&
               (std::find(keywords.begin(), keywords.end(), first.text) != keywords.end() || first.text == "!")) {
      error = "\"" + first.text + "\"";
      return cmd;
    }
    // In a simple command words and redirections may mix, as in `>log linepik x`; after a group or
    // subshell a word is an error.
    while (error.empty() && at_ < tokens_.size() && tokens_[at_].type != Token::op) {
      if (tokens_[at_].type == Token::redirect) {
        cmd.redirects.push_back(tokens_[at_++]);
      } else if (at_closing_brace()) {
        break;
      } else if (cmd.type != Command::simple) {
        error = "\"" + tokens_[at_].text + "\" after a group";
      } else {
        cmd.words.push_back(tokens_[at_++]);
      }
    }
    if (error.empty() && at_op("(") ) error = "a function";
    // A redirection alone, such as `>log`, is a command. The empty case comes up in `a && }`,
    // where the brace stops the loop at once.
    if (error.empty() && cmd.type == Command::simple && cmd.words.empty() && cmd.redirects.empty()) {
      error = "a command missing";
    }
    return cmd;
  }

  std::vector<Token> tokens_;
  std::size_t at_ = 0;
};

// Each is one of "inherited", "pipe", "null" and "file"; read_crontab compares `out` and `err`
// with these words, so a change here has to be made there too.
struct Outputs {
  std::string out = "inherited";
  std::string err = "inherited";
};

// What the commands so far have set up for the next one. Walker copies it to stand for a separate
// shell: a cd made in the copy is gone with it. `folder` is none until the first cd.
struct State {
  std::optional<std::string> folder;
  std::optional<RandomDelay> delay;
  int fixed_wait = 0;
  Outputs outputs;
};

// Programs that start another one named among their words.
const std::array<std::string_view, 22> starters = {
    "nice", "ionice", "nohup", "timeout", "flock", "sudo", "su",   "env",   "sh",     "bash",   "dash",
    "chronic", "setsid", "runuser", "chpst", "xargs", "eval", "command", "builtin", "time", "stdbuf", "busybox"};

std::string base_name(std::string_view word) {
  const std::size_t slash = word.find_last_of('/');
  return std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

// A number of seconds as sleep takes it (GNU: a suffix s, m, h or d), in
// hundredths; none where it is not one.
std::optional<int> sleep_hundredths(std::string_view word) {
  if (word.empty()) return std::nullopt;
  double unit = 1;
  switch (word.back()) {
    case 's': unit = 1; word.remove_suffix(1); break;
    case 'm': unit = 60; word.remove_suffix(1); break;
    case 'h': unit = 3600; word.remove_suffix(1); break;
    case 'd': unit = 86400; word.remove_suffix(1); break;
    default: break;
  }
  // strtod alone would also take "inf", "1e3" or a sign, and would stop quietly at other text, so
  // anything but digits and one dot is refused first.
  if (word.empty() || word.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(word.begin(), word.end(), '.') > 1 || word == ".") {
    return std::nullopt;
  }
  // 0.5m is 0.5 times 60, so 30 s, and gives 3000.
  const double seconds = std::strtod(std::string(word).c_str(), nullptr) * unit;
  if (seconds > 86400.0 * 366) return std::nullopt;
  return static_cast<int>(std::lround(seconds * 100));
}

// The number that follows `after` in `text`, past blanks; none if none.
std::optional<double> number_after(std::string_view text, std::string_view after) {
  // The first match counts, so `after` has to be specific: "rand() *" passes over the srand() of
  // an awk program, which a semicolon follows.
  const std::size_t at = text.find(after);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t from = at + after.size();
  while (from < text.size() && text[from] == ' ') ++from;
  std::size_t to = from;
  while (to < text.size() && ((text[to] >= '0' && text[to] <= '9') || text[to] == '.')) ++to;
  if (to == from) return std::nullopt;
  return std::strtod(std::string(text.substr(from, to - from)).c_str(), nullptr);
}

// A sleep whose length is worked out by the shell: random when a random
// source is there, its bound where the form is a known one:
// $((RANDOM % N)), awk's int(rand() * N) / D, shuf -i A-B.
std::optional<RandomDelay> random_sleep(std::string_view word) {
  // A delay without a bound means that the wait is random and its length unknown. No delay at all
  // means that no random source was seen, which Walker reports as a length it cannot tell.
  RandomDelay delay;
  if (word.find("RANDOM") != std::string_view::npos) {
    // A remainder is at most N - 1: $((RANDOM % 540)) waits up to 539 s, which gives 53900.
    if (const auto n = number_after(word, "%")) delay.bound = static_cast<int>(std::lround((*n - 1) * 100));
    return delay;
  }
  if (word.find("rand()") != std::string_view::npos) {
    if (const auto n = number_after(word, "rand() *")) {
      // For int(rand() * 54000) / 100 the number is 54000 and the divisor 100, so the bound is 540
      // s, or 54000 hundredths. Without a division the divisor is 1, and a divisor of 0 leaves the
      // bound unknown.
      const double divisor = number_after(word, ") /").value_or(1);
      if (divisor > 0) delay.bound = static_cast<int>(std::lround(*n / divisor * 100));
    }
    return delay;
  }
  if (word.find("shuf") != std::string_view::npos) {
    // Without -i, npos + 2 wraps round to 1; that search does no harm, and the condition drops its
    // result. In `shuf -i 0-540 -n 1` the dash found is the range's, and the 540 after it gives
    // 54000.
    if (const std::size_t dash = word.find('-', word.find("-i") + 2); word.find("-i") != std::string_view::npos &&
                                                                       dash != std::string_view::npos) {
      if (const auto n = number_after(word.substr(dash), "-")) delay.bound = static_cast<int>(std::lround(*n * 100));
    }
    return delay;
  }
  if (word.find("urandom") != std::string_view::npos || word.find("random") != std::string_view::npos) return delay;
  return std::nullopt;
}

// Collects runs in `reading` as it meets them, each with the State of that moment. The first
// reason in `not_followed` stands, because command does nothing once one is set.
class Walker {
 public:
  ShellReading reading;

  void list(const std::vector<AndOr>& items, State& state) {
    for (const AndOr& item : items) {
      for (const Pipeline& pipe : item.pipelines) pipeline(pipe, state);
    }
  }

 private:
  void pipeline(const Pipeline& pipe, State& state) {
    if (pipe.commands.size() == 1) {
      command(pipe.commands[0], state);
      return;
    }
    // Each command of a pipeline runs in a shell of its own.
    for (std::size_t k = 0; k < pipe.commands.size(); ++k) {
      // The copy keeps a cd in one part of the pipeline from reaching the other parts or the
      // commands after it.
      State own = state;
      // The pipe is set before the command's own redirections are applied, so in `linepik 2>&1 |
      // logger` the 2>&1 copies "pipe" to standard error.
      if (k + 1 < pipe.commands.size()) {
        own.outputs.out = "pipe";
        if (pipe.errors_too[k]) own.outputs.err = "pipe";
      }
      command(pipe.commands[k], own);
    }
  }

  // Redirections take effect from left to right: `>/dev/null 2>&1` sends both streams to null,
  // while `2>&1 >/dev/null` leaves standard error where standard output was before.
  static void redirect(const std::vector<Token>& redirects, Outputs& outputs) {
    for (const Token& r : redirects) {
      const auto target_of = [&](int fd) -> std::string* {
        return fd == 1 ? &outputs.out : fd == 2 ? &outputs.err : nullptr;
      };
      if (r.text == "dup") {
        const int from = std::atoi(r.target.c_str());
        // target_of(from) is not null here, since `from` is 1 or 2. Descriptors other than these
        // two are not tracked.
        if (std::string* into = target_of(r.fd); into && (from == 1 || from == 2)) *into = *target_of(from);
        continue;
      }
      if (r.text.starts_with("<")) continue;
      const std::string where = r.target == "/dev/null" ? "null" : "file";
      if (r.fd == -1) {
        outputs.out = outputs.err = where;
      } else if (std::string* into = target_of(r.fd)) {
        *into = where;
      }
    }
  }

  void command(const Command& cmd, State& state) {
    if (!reading.not_followed.empty()) return;
    // Redirections go into `inner` and end with the command, while a cd or a sleep in a simple
    // command writes to `state` and lasts.
    State inner = state;
    redirect(cmd.redirects, inner.outputs);
    if (cmd.type != Command::simple) {
      list(cmd.body, inner);
      // A group runs in the shell itself, so after `{ cd /srv; } >log` the folder is still /srv,
      // but the output is again what it was before. A subshell's cd is dropped with `inner`.
      if (cmd.type == Command::group) {
        inner.outputs = state.outputs;
        state = inner;
      }
      return;
    }
    std::size_t first = 0;
    while (first < cmd.words.size() && is_assignment(cmd.words[first])) ++first;
    // exec runs the next word as the program, so that word is the one to look at. Assignments or
    // redirections alone name no program and end here.
    if (first < cmd.words.size() && cmd.words[first].value == "exec") ++first;
    if (first >= cmd.words.size()) return;
    const Token& name = cmd.words[first];
    // With `$BIN/linepik` the program's path is not known, so the reading stops; a command such as
    // `$BIN/clean x` has no word that names linepik and is passed over.
    if (!name.literal) {
      for (std::size_t k = first; k < cmd.words.size(); ++k) {
        if (names_linepik(cmd.words[k].text)) {
          reading.not_followed = "a command named by an expansion (" + name.text + ")";
          return;
        }
      }
      return;
    }
    if (name.value == "cd") {
      std::size_t k = first + 1;
      while (k < cmd.words.size() && (cmd.words[k].value == "-P" || cmd.words[k].value == "-L")) ++k;
      if (k < cmd.words.size() && cmd.words[k].value == "--") ++k;
      // A bare cd goes to the home folder, kept as "~" because the job's user is not known here.
      if (k >= cmd.words.size()) {
        state.folder = "~";
      } else if (!cmd.words[k].literal) {
        reading.not_followed = "a cd to a folder named by an expansion (" + cmd.words[k].text + ")";
      } else {
        const std::string& to = cmd.words[k].value;
        // The parts are joined as text, and .. is not resolved: `cd /srv` and then `cd a` give
        // /srv/a. While no folder is set, a relative one is kept as written.
        state.folder = to.starts_with('/') || !state.folder ? to : *state.folder + "/" + to;
      }
      return;
    }
    if (name.value == "sleep" && first + 1 < cmd.words.size()) {
      const Token& length = cmd.words[first + 1];
      if (length.literal) {
        // Fixed waits add up: `sleep 5; sleep 10` before the run makes 1500.
        if (const auto wait = sleep_hundredths(length.value)) state.fixed_wait += *wait;
      } else if (const auto delay = random_sleep(length.value)) {
        state.delay = delay;
      } else {
        reading.not_followed = "a sleep of a length the checker cannot tell (" + length.text + ")";
      }
      return;
    }
    if (names_linepik(name.value)) {
      // Folder, delay and wait are those reached so far; the outputs come from `inner`, which
      // includes this command's own redirections.
      reading.runs.push_back({name.value, state.folder, state.delay, state.fixed_wait, inner.outputs.out,
                              inner.outputs.err});
      return;
    }
    // Programs not in the list are passed over even when linepik is among their words: `logger -t
    // linepik` starts no run.
    if (std::find(starters.begin(), starters.end(), base_name(name.value)) != starters.end()) {
      for (std::size_t k = first + 1; k < cmd.words.size(); ++k) {
        const std::string& value = cmd.words[k].value;
        for (std::size_t from = 0; from < value.size();) {
          // One word can hold a whole command, as in `bash -c "cd /srv && linepik x"`, so it is
          // cut at blanks, operators and brackets, and the pieces are tested one by one.
          const std::size_t end = std::min(value.find_first_of(" \t;&|(){}", from), value.size());
          if (names_linepik(value.substr(from, end - from))) {
            reading.not_followed = "linepik started through " + name.value;
            return;
          }
          from = end + 1;
        }
      }
    }
  }

  // What stands before the = must be a shell name: A=1 is an assignment, --size=1 and =x are not.
  // The test is on `text` because quotes in the name keep the shell from seeing an assignment.
  static bool is_assignment(const Token& word) {
    const std::size_t equals = word.text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    return std::all_of(word.text.begin(), word.text.begin() + static_cast<std::ptrdiff_t>(equals), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    }) && !(word.text[0] >= '0' && word.text[0] <= '9');
  }
};

}  // namespace

bool names_linepik(std::string_view word) {
  // A Windows path too, whose names are of any case.
  std::string name = base_name(word.substr(word.find_last_of('\\') + 1));
  // C:\Tools\LinePik.EXE matches once it is cut to its last part and lowered; linepik.log does
  // not, since the whole name has to be equal.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "linepik" || name == "linepik.exe";
}

ShellReading read_shell_command(std::string_view command) {
  ShellReading reading;
  std::string error;
  Lexer lexer(command);
  std::vector<Token> tokens = lexer.tokens(error);
  Parser parser(std::move(tokens));
  std::vector<AndOr> tree;
  // After a lexer error the tokens are incomplete, and parsing them could replace the reason with
  // a misleading one.
  if (error.empty()) tree = parser.line(error);
  if (!error.empty()) {
    reading.not_followed = error;
    return reading;
  }
  Walker walker;
  State state;
  walker.list(tree, state);
  // Runs found before the walk stopped are dropped as well, so the caller gets either a reason or
  // the runs, not both.
  if (!walker.reading.not_followed.empty()) walker.reading.runs.clear();
  return walker.reading;
}

// Gives the place of the $ in $RANDOM and ${RANDOM}, and of the name itself inside $((...)), where
// the shell reads a bare name as a variable: `sleep $((RANDOM % 540))` gives 9.
std::optional<std::size_t> random_variable_at(std::string_view command) {
  bool single = false;
  int arithmetic = 0;  // open $(( ... )) around here
  for (std::size_t k = 0; k < command.size(); ++k) {
    const char c = command[k];
    if (single) {
      // Nothing is expanded between single quotes, so RANDOM in a quoted awk program does not
      // count. A backslash is no escape there either, which is why this test comes before the one
      // for backslashes.
      single = c != '\'';
      continue;
    }
    if (c == '\\') {
      // Steps over the escaped character, so that \' does not open a quote.
      ++k;
    } else if (c == '\'') {
      single = true;
    } else if (command.substr(k).starts_with("$((")) {
      ++arithmetic;
      k += 2;
    } else if (arithmetic > 0 && command.substr(k).starts_with("))")) {
      --arithmetic;
      ++k;
    } else if (command.substr(k).starts_with("RANDOM")) {
      const bool after_dollar = k > 0 && (command[k - 1] == '$' || (k > 1 && command.substr(k - 2, 2) == "${"));
      const bool word_start = k == 0 || !(std::isalnum(static_cast<unsigned char>(command[k - 1])) || command[k - 1] == '_');
      const std::size_t end = k + 6;
      const bool word_end = end >= command.size() ||
                            !(std::isalnum(static_cast<unsigned char>(command[end])) || command[end] == '_');
      // RANDOM has to be the whole name, since $RANDOMS or MYRANDOM is another variable. Outside
      // $((...)) a bare RANDOM is plain text and does not count.
      if (word_end && (after_dollar || (arithmetic > 0 && word_start))) {
        return after_dollar ? k - (command[k - 1] == '$' ? 1 : 2) : k;
      }
    }
  }
  return std::nullopt;
}

}  // namespace linepik
