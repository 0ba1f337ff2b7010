// A journal that cannot be written is told in the log with its own words: a
// failure that is no AppError carries UTF-8 bytes, which are decoded, not
// widened one by one.
#include "core/journal_recorder.h"

#include "core/change_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Every append fails with a standard exception whose text is UTF-8.
class RefusingJournal : public ChangeJournal {
  public:
    JournalStamp new_stamp() override {
        return {L"c1", L"2027-01-04T14:20:00+01:00", L"PC", L"me"};
    }
    void append(const JournalRecord&) override {
        throw std::runtime_error("\xC3\x89"
                                 "criture refus\xC3\xA9"
                                 "e"); // "Écriture refusée"
    }
    std::vector<JournalRecord> records() override { return {}; }
};

} // namespace

TEST(JournalRecorder, AFailureOfAnotherKindIsToldInItsOwnWordsDecodedFromUtf8) {
    JournalRecorder recorder(std::make_shared<RefusingJournal>());
    const std::optional<std::wstring> told = recorder.planned(ChangePlan{}, {}, {});
    EXPECT_EQ(told, L"The journal could not be written, so a kill or a power loss during this "
                    L"change would leave no account of it: \u00C9criture refus\u00E9e");
    EXPECT_TRUE(recorder.command().empty());
}
