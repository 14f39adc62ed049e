// The task XML read by Windows' own XmlLite. mingw-w64 has its header but
// no import library, so xmllite.dll is loaded from the system folder when
// a task is read.
#include "windows/xmllite_reader.h"

#include <windows.h>
#include <objidl.h>
#include <initguid.h>
#include <xmllite.h>

#include <cstring>
#include <string>
#include <vector>

namespace linepik {
namespace {

std::string utf8_of(const wchar_t* wide, UINT length) {
  if (!wide || length == 0) return {};
  // The first call only measures. The length is passed, so no terminator is counted and the string
  // holds just the text.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), size, nullptr, nullptr);
  return text;
}

// A COM object released when it goes.
template <typename T>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (object_) object_->Release();
  }
  // A copy would release the same object a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // For calls that hand back an object through a pointer. It must still be empty: an object
  // already held would be overwritten without its release.
  T** put() { return &object_; }
  T* operator->() const { return object_; }
  T* get() const { return object_; }

 private:
  T* object_ = nullptr;
};

class Library {
 public:
  // The flag limits the search to the system folder, so an xmllite.dll in the current directory is
  // not picked up.
  Library() : module_(::LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~Library() {
    if (module_) ::FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

std::string failure(const char* what, HRESULT result, UINT line) {
  char code[16];
  wsprintfA(code, "%08lx", static_cast<unsigned long>(result));
  return std::string(what) + " (0x" + code + ")" + (line > 0 ? " (line " + std::to_string(line) + ")" : "");
}

}  // namespace

std::optional<XmlElement> read_xml_xmllite(std::string_view bytes, std::string& error) {
  // Declared before the stream and the reader, so it is destroyed after them: the reader's Release
  // runs code inside the DLL, which must still be loaded.
  const Library library;
  if (!library.get()) {
    error = "xmllite.dll could not be loaded";
    return std::nullopt;
  }
  const auto create = reinterpret_cast<CreateReader>(reinterpret_cast<void*>(::GetProcAddress(library.get(), "CreateXmlReader")));
  if (!create) {
    error = "xmllite.dll has no CreateXmlReader";
    return std::nullopt;
  }
  // The extra byte keeps the size above zero for empty input, since a movable block of zero bytes
  // comes back discarded and cannot be locked.
  const HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  if (!memory) {
    error = "out of memory";
    return std::nullopt;
  }
  if (void* into = ::GlobalLock(memory)) {
    if (!bytes.empty()) std::memcpy(into, bytes.data(), bytes.size());
    ::GlobalUnlock(memory);
  }
  Held<IStream> stream;
  // TRUE hands the block to the stream, which frees it on its last release. Only when this call
  // fails does it remain ours to free.
  if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, stream.put()))) {
    ::GlobalFree(memory);
    error = "no stream over the file's bytes";
    return std::nullopt;
  }
  {
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    // The stream takes its size from the block, which has the extra byte and may be rounded up.
    // Cut to the real length, it gives the parser no stray bytes after the document.
    stream->SetSize(size);
  }
  Held<IXmlReader> reader;
  HRESULT result = create(IID_IXmlReader, reinterpret_cast<void**>(reader.put()), nullptr);
  // Each step runs only if the one before succeeded, so result holds the first failure. With DTDs
  // prohibited, a document that has one fails in Read and no entity it declares is expanded.
  if (FAILED(result) || FAILED(result = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(result = reader->SetInput(stream.get()))) {
    error = failure("XmlLite refused the input", result, 0);
    return std::nullopt;
  }
  // The elements open from the root down; each closed one goes to its parent.
  std::vector<XmlElement> open;
  std::optional<XmlElement> root;
  XmlNodeType type = XmlNodeType_None;
  // Read gives S_OK for each node and S_FALSE at the end of the input, so the loop also stops on
  // an error, told apart below.
  while ((result = reader->Read(&type)) == S_OK) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    if (type == XmlNodeType_Element) {
      const wchar_t* name = nullptr;
      UINT length = 0;
      reader->GetLocalName(&name, &length);
      XmlElement element;
      // The name belongs to the reader and lasts only until it moves on, so it is copied now.
      element.name = utf8_of(name, length);
      element.line = line;
      // An element written as <b/> gets no end node, so it is finished here; pushed onto open, it
      // would never be closed.
      if (reader->IsEmptyElement()) {
        if (open.empty()) root = std::move(element);
        else open.back().children.push_back(std::move(element));
      } else {
        open.push_back(std::move(element));
      }
    } else if (type == XmlNodeType_EndElement && !open.empty()) {
      // Moved out before the pop destroys it. For <a><b>x</b></a>, b goes into a's children at
      // </b>, and a, with nothing left open, becomes the root at </a>.
      XmlElement closed = std::move(open.back());
      open.pop_back();
      if (open.empty()) root = std::move(closed);
      else open.back().children.push_back(std::move(closed));
    } else if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA) && !open.empty()) {
      const wchar_t* value = nullptr;
      UINT length = 0;
      reader->GetValue(&value, &length);
      // Appended, since text may come in several nodes: the pieces before and after a child, or a
      // CDATA section, join in one string. Nodes of white space alone have a type of their own and
      // are passed over.
      open.back().text += utf8_of(value, length);
    }
  }
  // Elements read before the error are dropped: the caller gets a whole tree or none.
  if (FAILED(result)) {
    UINT line = 0;
    reader->GetLineNumber(&line);
    error = failure("XmlLite found the document not well-formed", result, line);
    return std::nullopt;
  }
  if (!root) error = "no element";
  return root;
}

}  // namespace linepik
