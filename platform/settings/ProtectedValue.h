// ProtectedValue: passwords kept in the per-user settings store, never as clear text (what the
// Windows per-user data protection does there). A value is sealed with libsodium's secret box
// under a random key of this user, kept in a key file of mode 0600 in the user's configuration
// folder and made at the first protection; the stored text is Base64 of the nonce and the sealed
// bytes. Earlier installations stored clear text: a stored text that has not the form of a
// sealed value is such a clear text; one that has the form but does not open with the key (the
// key file replaced, the value damaged) is neither, and the caller must not guess a value.
#pragma once
#include <string>

namespace platform {

// <configuration folder>/SoftWare/ZEK/Values.key
std::string UserKeyFile();

// Seals clear into stored; makes the key file when there is none. False with a message when no
// key can be had.
bool ProtectValue(const std::string& clear, std::string& stored, std::string& message,
                  const std::string& keyFile = UserKeyFile());
// Whether a stored text has the form of a sealed value: Base64 (with its padding) of at least a
// nonce and an authentication tag.
bool HasProtectedForm(const std::string& stored);
// Opens a stored text; false when there is no key or the text does not open with it.
bool UnprotectValue(const std::string& stored, std::string& clear,
                    const std::string& keyFile = UserKeyFile());

}  // namespace platform
