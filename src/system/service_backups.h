// Backups of many service keys at once, each the file a single export of that
// key gives. This program writes them itself from one read of each key tree
// (no process per batch, and each file is compared with the read it was
// written from); a batch with a key that is missing or has a name no .reg
// line carries is exported once by the reg tool instead, and each service's
// lines are copied byte for byte into a file of its own.
#pragma once

#include "registry_data/errors.h"
#include "system/child_process.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The backup of one service of a batch failed: the message names it ("The
// backup of NAME failed: why"); service_index and reason are its parts.
class ServiceBackupFailed : public AppError {
  public:
    ServiceBackupFailed(size_t service_index, const std::wstring& service, std::wstring reason)
        : AppError(L"The backup of " + service + L" failed: " + reason),
          service_index_(service_index), reason_(std::move(reason)) {}
    size_t service_index() const noexcept { return service_index_; }
    const std::wstring& reason() const noexcept { return reason_; }

  private:
    size_t service_index_;
    std::wstring reason_;
};

// One verified backup file per service (key name under the services key), in
// order, under the names single exports get. value_name, when given, is the
// value about to change: each file must hold its line when the key has it
// now. Throws ServiceBackupFailed for the service whose backup failed (its file and
// the files made before it are removed: the batch writes nothing). The files go into into_folder
// (made and refused as the usual one is; empty: the usual backups folder).
std::vector<std::wstring> export_service_backups(const std::vector<std::wstring>& services,
                                                 std::optional<std::wstring_view> value_name,
                                                 const ProcessLimits& limits = {},
                                                 const std::wstring& into_folder = {});

// The pieces of an export of the services key: the text before the first
// section (the header), and for each service the text of its own section and
// of its subkeys' sections, exactly as the export holds them. Pure text work.
struct ServicesExportParts {
    std::wstring header;
    // Nothing for a service the export holds no section of.
    std::vector<std::optional<std::wstring>> services;
};
ServicesExportParts split_services_export(std::wstring_view text,
                                          const std::vector<std::wstring>& services);
