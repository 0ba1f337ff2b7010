// The services key held in memory for the snapshot scan: keys at any depth,
// each with its own last-write time, moved as the registry moves it (a write
// to a key's own values moves that key's time, not its parent's; Microsoft
// Learn, "RegQueryInfoKeyW function", lpftLastWriteTime), and a count of the
// service keys whose values the scan read.
#pragma once

#include "core/snapshot_scan.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

class MemoryServicesKey : public ServiceKeySource {
  public:
    using Value = std::variant<std::wstring, std::uint32_t>;

    // Sets a value of the key at `path` below the services key ("Spooler",
    // "bam\State\UserSettings\S-1-5-21-1"), making the key and its parents as
    // needed; each write is one tick of the registry's clock later.
    void set(const std::wstring& path, const std::wstring& name, Value value);
    // Removes the key and everything below it.
    void remove(const std::wstring& path);
    // Lets the registry's clock run on by this many ticks without a write.
    void wait(std::uint64_t ticks) { clock_ += ticks; }

    // The service keys whose values were read, in order; cleared by the test.
    std::vector<std::wstring> reads;
    std::set<std::wstring> unreadable;

    void walk_keys(const std::function<bool(const EnumeratedServiceKey&)>& visit) override;
    std::optional<ServiceValues> read_values(const std::wstring& key_name) override;
    std::uint64_t now() override { return clock_; }

  private:
    struct Key {
        std::map<std::wstring, Value> values;
        std::uint64_t last_write = 0;
    };
    std::map<std::wstring, Key> keys_;  // by path below the services key
    std::vector<std::wstring> created_; // direct subkeys, in the order they were made
    std::uint64_t clock_ = 1'000'000'000;
};
