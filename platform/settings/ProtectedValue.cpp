/*
 * Seals and opens short text values with libsodium's secret box under a key file kept per user.
 * ProtectValue reads the key, making the file through MakeKey when none exists, and stores Base64
 * of the random nonce followed by the box. HasProtectedForm and UnprotectValue both first run the
 * same Unbase64 form check, and only UnprotectValue then reads the key and opens the box.
 * sodium_init runs once, through SodiumReady, before any Base64 or sealing call.
 */
#include "platform/settings/ProtectedValue.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Paths.h"
#include "platform/settings/SettingsStore.h"

namespace platform {
namespace {

// The key length in bytes, which is also the exact size a key file must have to be read.
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;

bool SodiumReady() {
  // The static local calls sodium_init once per process and keeps its result, so a failed start
  // makes every later protect or open call fail.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Makes every missing level of the folder, private to the user.
void MakePrivateDirs(const std::string& dir) {
  // The recursion climbs through DirName until it reaches a folder that exists, then creates the
  // missing levels from the top down with mode 0700. A failed mkdir is not reported here; it shows
  // up when mkstemp fails.
  if (dir.empty() || DirExists(dir)) return;
  MakePrivateDirs(DirName(dir));
  mkdir(dir.c_str(), 0700);
}

bool ReadKey(const std::string& keyFile, unsigned char* key) {
  // O_NOFOLLOW refuses a symbolic link at the key's name. A key is accepted only when the file is
  // a regular file of exactly kKeyBytes bytes and a single read returns all of them.
  int fd = open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kKeyBytes) &&
            read(fd, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
  close(fd);
  return ok;
}

// A new key goes in under a temporary name and is linked to its own name, so two programs that
// make one at the same moment end up with the same key (the second takes the first one's).
bool MakeKey(const std::string& keyFile, std::string& message) {
  MakePrivateDirs(DirName(keyFile));
  // mkstemp replaces the trailing XXXXXX with unique characters and needs a writable
  // NUL-terminated buffer, hence the vector. Because the temporary file sits in the key's own
  // folder, link stays on one file system.
  std::string tmpl = keyFile + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());  // mode 0600
  if (fd < 0) {
    message = "Cannot Create : " + keyFile;
    return false;
  }
  unsigned char key[kKeyBytes];
  crypto_secretbox_keygen(key);
  // The key reaches the disk before it gets its real name.
  bool ok = write(fd, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes) && fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  close(fd);
  // EEXIST means another program linked its key first, and that counts as success, since
  // ProtectValue's next ReadKey loads the key already there. The temporary name is removed whether
  // or not the link succeeded.
  if (ok && link(name.data(), keyFile.c_str()) != 0 && errno != EEXIST) ok = false;
  unlink(name.data());
  if (!ok) message = "Cannot Create : " + keyFile;
  return ok;
}

// The bytes of a stored text that has the form of a sealed value.
bool Unbase64(const std::string& stored, std::vector<unsigned char>& box) {
  // The box starts at the text's length, which Base64 decoding never exceeds. With no ignored
  // characters, any whitespace or trailing junk stops end short of the last character and rejects
  // the text. The decoded bytes must hold at least the 24-byte nonce and the 16-byte tag.
  if (!SodiumReady() || stored.empty()) return false;
  box.assign(stored.size(), 0);
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(box.data(), box.size(), stored.data(), stored.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != stored.data() + stored.size() || len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  box.resize(len);
  return true;
}

}  // namespace

// The key follows UserConfigFolder, so XDG_CONFIG_HOME moves the key along with the settings.
std::string UserKeyFile() { return UserConfigFolder() + "/SoftWare/ZEK/Values.key"; }

bool ProtectValue(const std::string& clear, std::string& stored, std::string& message,
                  const std::string& keyFile) {
  if (!SodiumReady()) {
    message = "Cannot Protect : libsodium";
    return false;
  }
  unsigned char key[kKeyBytes];
  if (!ReadKey(keyFile, key)) {
    // When no key could be read, a new one is made only if nothing at all exists at that name.
    if (FileExists(keyFile)) {
      // A key file that is not a key is kept: the values sealed with it stay recoverable.
      message = "Cannot Read : " + keyFile;
      return false;
    }
    if (!MakeKey(keyFile, message)) return false;
    // The key is read back from the file because, when another program won the link, the file
    // holds that program's key rather than the one just made.
    if (!ReadKey(keyFile, key)) {
      message = "Cannot Read : " + keyFile;
      return false;
    }
  }
  // The layout is the nonce first, then the tag and ciphertext as crypto_secretbox_easy writes
  // them. A 5-byte value gives 24 + 16 + 5 = 45 bytes, which is 60 Base64 characters.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), box.data(), key);
  sodium_memzero(key, sizeof key);
  // The encoded length counts the terminating NUL, so text.data() reads as a C string.
  std::vector<char> text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  stored = text.data();
  return true;
}

bool HasProtectedForm(const std::string& stored) {
  std::vector<unsigned char> box;
  return Unbase64(stored, box);
}

bool UnprotectValue(const std::string& stored, std::string& clear, const std::string& keyFile) {
  std::vector<unsigned char> box;
  if (!Unbase64(stored, box)) return false;
  const size_t len = box.size();
  unsigned char key[kKeyBytes];
  if (!ReadKey(keyFile, key)) return false;
  // This cannot go below zero, because Unbase64 already required the nonce and the tag. The output
  // buffer gets one spare byte, so it is never empty even for an empty value.
  size_t clearLen = len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
  std::vector<unsigned char> out(clearLen + 1);
  // Opening checks the tag over everything after the nonce. A wrong key or damaged bytes give a
  // non-zero rc and leave clear untouched.
  int rc = crypto_secretbox_open_easy(out.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                      len - crypto_secretbox_NONCEBYTES, box.data(), key);
  sodium_memzero(key, sizeof key);
  if (rc != 0) return false;
  clear.assign(reinterpret_cast<const char*>(out.data()), clearLen);
  sodium_memzero(out.data(), out.size());
  return true;
}

}  // namespace platform
