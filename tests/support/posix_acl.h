#pragma once

// system.posix_acl_access as the kernel keeps it, little-endian on every
// processor: the format's version, then an entry of a tag, permissions
// and an id for each of `entries`.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace linepik::testing {

struct AclEntry {
  std::uint16_t tag;  // 0x01 owner, 0x02 a user, 0x04 group, 0x08 a group, 0x10 mask, 0x20 others
  std::uint16_t permissions;
  std::uint32_t id = UINT32_MAX;  // the user or group of a tag 0x02 or 0x08
};

inline std::string posix_acl(std::initializer_list<AclEntry> entries) {
  std::string acl;
  const auto little_endian = [&](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) acl.push_back(static_cast<char>((value >> (8 * k)) & 0xff));
  };
  little_endian(2, 4);
  for (const AclEntry& entry : entries) {
    little_endian(entry.tag, 2);
    little_endian(entry.permissions, 2);
    little_endian(entry.id, 4);
  }
  return acl;
}

}  // namespace linepik::testing
