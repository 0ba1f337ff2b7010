// Registry keys kept open for the length of one command, so that a batch reads
// each key's values through one handle instead of opening and closing the key
// for every read: every registry call is a round trip to the registry's
// process under Wine, and a batch reads each service's key several times
// (what the confirmation shows, the read again before the write, the value
// and the rest of the key before and after the write).
//
// A handle stays bound to the key it opened, not to its path: when the key is
// deleted meanwhile, a read through it fails with ERROR_KEY_DELETED ("Illegal
// operation attempted on a registry key that has been marked for deletion",
// Microsoft Learn, "System Error Codes (1000-1299)"). Any failure through a
// kept handle is therefore asked again through a key opened afresh by its
// path, whose answer (a key made again, or none) is the one that counts.
// Writes never go through these handles: they open their key as before.
#pragma once

#include "handles/unique_resource.h"
#include "registry_data/value_target.h"
#include "system/raw_value.h"

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KeptRegistryKeys {
  public:
    // Keeps the keys opened meanwhile until the last hold ends.
    class Hold {
      public:
        explicit Hold(KeptRegistryKeys& kept) : kept_(&kept) { kept.begin_hold(); }
        Hold(Hold&& other) noexcept : kept_(std::exchange(other.kept_, nullptr)) {}
        Hold& operator=(Hold&&) = delete;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() {
            if (kept_)
                kept_->end_hold();
        }

      private:
        KeptRegistryKeys* kept_;
    };

    KeptRegistryKeys() = default;
    KeptRegistryKeys(const KeptRegistryKeys&) = delete;
    KeptRegistryKeys& operator=(const KeptRegistryKeys&) = delete;

    Hold hold() { return Hold(*this); }

    // The value, or nothing when the key has no value of that name; throws
    // SystemError when the key cannot be opened or the value cannot be read
    // (read_raw_value's answers).
    std::optional<StoredValue> read_value(HKEY root, std::wstring_view subkey,
                                          std::wstring_view name);
    // Every value of the key; nothing when the key cannot be opened for
    // reading; throws SystemError when its values cannot be read.
    std::optional<std::vector<NamedRawValue>> values_if_readable(HKEY root,
                                                                 std::wstring_view subkey);

    // How many keys were opened through this object: what a test counts to
    // see a command open each key once.
    std::size_t opens() const;

  private:
    using SharedKey = std::shared_ptr<const unique_hkey>;

    void begin_hold();
    void end_hold();
    // The key kept for root\subkey, opened now when none is; null when no
    // hold lives (the caller opens the key for this read alone). Throws
    // SystemError when it cannot be opened.
    SharedKey kept(HKEY root, std::wstring_view subkey);
    // Lets go of the key kept for root\subkey (the next read opens it afresh).
    void forget(HKEY root, std::wstring_view subkey);
    unique_hkey open(HKEY root, std::wstring_view subkey);

    mutable std::mutex mutex_;
    std::size_t holds_ = 0;
    std::size_t opens_ = 0;
    // By root and the subkey's registry_name_key: names compare without case.
    std::map<std::pair<HKEY, std::wstring>, SharedKey> keys_;
};
