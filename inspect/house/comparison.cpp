// SPDX-License-Identifier: GPL-3.0-or-later
// Compare mode's state and the pairing of rows it compares.
#include "comparison.h"

#include "display.h"
#include "hub.h"

#include <algorithm>

namespace inspect {

Comparison::Comparison(const Hub& hub) : hub_(hub), max_(std::max(nblocks, 1)) {}

bool Comparison::comparing() const {
    return on_ && nblocks > 0;
}

const FitTable* Comparison::reference_table() const {
    return comparing() ? store_table(reference_ - 1) : nullptr;
}

int Comparison::reference_row(int line) const {
    // A table of another load may sit at the address of the one matched: the load count tells them apart.
    if (!matched_ || matched_ != hub_.table() || matched_loads_ != drawn.loads || line < 0 ||
        static_cast<std::size_t>(line) >= match_.ref_row.size())
        return -1;
    return match_.ref_row[static_cast<std::size_t>(line)];
}

void Comparison::set_on(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
    emit changed();
}

void Comparison::set_reference(int iteration) {
    iteration = std::clamp(iteration, 1, max_);
    if (iteration == reference_) return;
    reference_ = iteration;
    update();
    emit changed();
}

Comparison::State Comparison::state() const {
    return {on_, reference_, max_, matched_, matched_ref_, matched_loads_};
}

bool Comparison::follow(bool listing_changed, bool other_file) {
    const State before = state();
    if (listing_changed) {
        max_ = std::max(nblocks, 1);
        reference_ = other_file ? 1 : std::clamp(reference_, 1, max_);
    }
    update();
    return !(state() == before);
}

bool Comparison::update() {
    const State before = state();
    const FitTable* cur = comparing() ? hub_.table() : nullptr;
    const FitTable* ref = reference_table();
    // The pairing is linear in the rows but not free at 100,000: made again only when a table changes.
    if (!cur || !ref) {
        match_ = RowMatch{};
        matched_ = matched_ref_ = nullptr;
        matched_loads_ = 0;
    } else if (cur != matched_ || ref != matched_ref_ || hub_.listing_load() != matched_loads_) {
        match_ = match_rows(*cur, *ref);
        matched_ = cur;
        matched_ref_ = ref;
        matched_loads_ = hub_.listing_load();
    }
    return !(state() == before);
}

} // namespace inspect
