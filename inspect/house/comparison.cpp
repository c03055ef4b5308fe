// SPDX-License-Identifier: GPL-3.0-or-later
// Compare mode's state and the pairing of rows it compares.
#include "comparison.h"

#include "display.h"
#include "hub.h"
#include "listing_compare.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace inspect {

Comparison::Comparison(const Hub& hub) : hub_(hub), max_(std::max(nblocks, 1)) {}

namespace {

// The whole file, or empty when it cannot be read.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

bool same_listing(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
    const std::string bytes = file_bytes(a);
    return !bytes.empty() && bytes == file_bytes(b);
}

} // namespace

bool Comparison::comparing() const {
    return on_ && nblocks > 0;
}

const FitTable* Comparison::reference_table() const {
    if (!comparing()) return nullptr;
    if (other_) {
        const int b = final_block(other_->store);
        const FitTable* t = b >= 0 ? &other_->store.tables[static_cast<std::size_t>(b)] : nullptr;
        return t && t->rows > 0 ? t : nullptr;
    }
    return store_table(reference_ - 1);
}

std::string Comparison::reference_name() const {
    return other_ ? other_->title : "iteration " + std::to_string(reference_);
}

void Comparison::check_itself() {
    itself_ = other_ && same_listing(other_->path, hub_.listing_path());
}

void Comparison::set_other(std::shared_ptr<const OtherListing> other) {
    if (!other && !other_) return;
    other_ = std::move(other);
    on_ = other_ != nullptr;
    // A new store may sit where a freed one was: pair anew.
    match_ = RowMatch{};
    matched_ = matched_ref_ = nullptr;
    check_itself();
    update();
    emit changed();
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
    if (!on) other_.reset();
    update();
    emit changed();
}

void Comparison::set_reference(int iteration) {
    iteration = std::clamp(iteration, 1, max_);
    if (iteration == reference_ && !other_) return;
    reference_ = iteration;
    other_.reset();
    update();
    emit changed();
}

Comparison::State Comparison::state() const {
    return {on_, reference_, max_, matched_, matched_ref_, matched_loads_, other_.get(), itself_};
}

bool Comparison::follow(bool listing_changed, bool other_file) {
    const State before = state();
    if (listing_changed) {
        max_ = std::max(nblocks, 1);
        reference_ = other_file ? 1 : std::clamp(reference_, 1, max_);
        check_itself();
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
