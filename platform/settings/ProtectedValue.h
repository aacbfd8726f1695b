// ProtectedValue: passwords kept in the per-user settings store, never as clear text (what the
// Windows per-user data protection does there). A value is sealed with libsodium's secret box
// under a random key of this user, kept in a key file of mode 0600 in the user's configuration
// folder and made at the first protection; the stored text is Base64 of the nonce and the sealed
// bytes. A stored text that does not open with the key counts as missing, never as clear text.
#pragma once
#include <string>

namespace platform {

// <configuration folder>/SoftWare/ZEK/Values.key
std::string UserKeyFile();

// Seals clear into stored; makes the key file when there is none. False with a message when no
// key can be had.
bool ProtectValue(const std::string& clear, std::string& stored, std::string& message,
                  const std::string& keyFile = UserKeyFile());
// Opens a stored text; false when there is no key or the text does not open with it.
bool UnprotectValue(const std::string& stored, std::string& clear,
                    const std::string& keyFile = UserKeyFile());

}  // namespace platform
