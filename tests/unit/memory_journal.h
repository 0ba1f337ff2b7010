// A journal held in memory: its records are kept as the file keeps them
// (the bytes of their lines), and each append is noted in the machine's
// step list ("journal planned", "journal ended", "journal told"), so that a
// test sees where the records fall among the writes.
#pragma once

#include "core/change_journal.h"
#include "memory_computer.h"

#include <string>
#include <variant>

class MemoryJournal : public ChangeJournal {
  public:
    explicit MemoryJournal(MemoryComputer* machine = nullptr) : machine_(machine) {}

    std::string bytes;
    bool fails = false; // every append throws

    JournalStamp new_stamp() override {
        ++stamps_;
        const std::wstring second =
            stamps_ < 10 ? L"0" + std::to_wstring(stamps_) : std::to_wstring(stamps_ % 60);
        return {L"20270104T1320" + second + L"000Z-" + std::to_wstring(stamps_),
                L"2027-01-04T14:20:" + second + L"+01:00", L"TESTPC", L"tester"};
    }
    void append(const JournalRecord& record) override {
        if (fails)
            throw AppError(L"The disk is full.");
        bytes += journal_append_bytes(bytes, record);
        if (machine_)
            machine_->journal.push_back(
                std::holds_alternative<JournalPlanned>(record) ? L"journal planned"
                : std::holds_alternative<JournalEnded>(record) ? L"journal ended"
                                                               : L"journal told");
    }
    std::vector<JournalRecord> records() override { return parse_journal(bytes); }

  private:
    MemoryComputer* machine_;
    unsigned stamps_ = 0;
};
