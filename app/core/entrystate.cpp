/*
 * Holds one constant table with a row for each list state and hands out the row of a given state.
 * The state's numeric value is the row's index, so a lookup needs no search, and a compile-time
 * check keeps the two orders equal. Texts are only marked for translation here, so whoever shows
 * one has to translate it in the VerifyText context.
 */
#include "entrystate.h"

#include <QtCore/qcoreapplication.h>
#include <array>

namespace {

using checksums::CheckVerdict;

// In the order of EntryState.
constexpr std::array kStates{
    EntryStateInfo{EntryState::Waiting, 6, EntryTone::Quiet, "", nullptr, false, false,
                   std::nullopt},
    EntryStateInfo{EntryState::Running, 5, EntryTone::Normal,
                   QT_TRANSLATE_NOOP("VerifyText", "計算中"), nullptr, false, false, std::nullopt},
    EntryStateInfo{EntryState::Ok, 7, EntryTone::Match, QT_TRANSLATE_NOOP("VerifyText", "OK"),
                   &ListSummary::ok, false, true, CheckVerdict::Ok},
    EntryStateInfo{EntryState::Mismatch, 0, EntryTone::Mismatch,
                   QT_TRANSLATE_NOOP("VerifyText", "不一致"), &ListSummary::mismatch, true, true,
                   CheckVerdict::Failed},
    EntryStateInfo{EntryState::Missing, 1, EntryTone::Warning,
                   QT_TRANSLATE_NOOP("VerifyText", "見つかりません"), &ListSummary::missing, true,
                   false, CheckVerdict::Unreadable},
    EntryStateInfo{EntryState::Unreadable, 2, EntryTone::Warning,
                   QT_TRANSLATE_NOOP("VerifyText", "読めません"), &ListSummary::unreadable, true,
                   false, CheckVerdict::Unreadable},
    EntryStateInfo{EntryState::Cancelled, 4, EntryTone::Quiet,
                   QT_TRANSLATE_NOOP("VerifyText", "中止"), &ListSummary::cancelled, false, false,
                   std::nullopt},
    // Of a hash list, which has nothing to check against.
    EntryStateInfo{EntryState::Hashed, 7, EntryTone::Normal,
                   QT_TRANSLATE_NOOP("VerifyText", "計算済み"), &ListSummary::hashed, false, true,
                   std::nullopt},
    EntryStateInfo{EntryState::Skipped, 3, EntryTone::Quiet,
                   QT_TRANSLATE_NOOP("VerifyText", "対象外"), &ListSummary::skipped, false, false,
                   std::nullopt},
};

// Compares each row's state with its index. With the Ok and Mismatch rows swapped, index 2 would
// hold Mismatch, whose value is 3, and the build would stop at the assertion below.
constexpr bool inOrder() {
    for (size_t at = 0; at < kStates.size(); ++at) {
        if (static_cast<size_t>(kStates[at].state) != at) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(), "kStates is indexed by EntryState");

}  // namespace

// The reference is to static data, so it stays valid after the call. A value beyond the last row
// makes at() throw std::out_of_range.
const EntryStateInfo& EntryStates::of(EntryState state) {
    return kStates.at(static_cast<size_t>(state));
}
