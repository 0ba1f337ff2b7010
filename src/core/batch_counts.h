// What a start-type batch counts: the services it leaves alone because they
// already have the start type asked for, and a batch the person cancelled
// (what it wrote, what it never wrote, and the backups it no longer needs).
#pragma once

#include "core/computer.h"
#include "registry_data/value_target.h"

#include <cstddef>
#include <string>
#include <vector>

// The confirmation's line for the services left out: "68 services already
// Manual are left alone." ("1 service already Manual is left alone.").
std::wstring already_set_line(std::size_t count, const std::wstring& start_type_words);

// The confirmation with the already-set line before its closing question.
std::wstring with_already_set_line(const std::wstring& confirmation, std::size_t count,
                                   const std::wstring& start_type_words);

// The summary of a cancelled batch: "68 of 300 changed; 232 not written
// (cancelled)", the failures other than the cancel (as the summary of a
// failed batch lists them) between the two when there are any.
std::wstring cancelled_batch_summary(std::size_t changed, std::size_t services,
                                     std::size_t not_written, const std::wstring& other_failures);

// The log line naming the services a cancel left unwritten:
// "Not written (cancelled): B, C, D".
std::wstring not_written_line(const std::vector<std::wstring>& names);

// The backup files, of `files` (made for `keys` in order, perhaps fewer when
// the backups themselves were cancelled), whose key the batch never wrote.
std::vector<std::wstring> backups_of_unwritten_keys(const std::vector<KeyBackup>& keys,
                                                    const std::vector<std::wstring>& files,
                                                    const std::vector<ValueTarget>& written_to);
