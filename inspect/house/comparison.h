// SPDX-License-Identifier: GPL-3.0-or-later
// Compare mode's state: on or off, the reference (an iteration of the listing, or another listing), and
// the pairing of the shown table's rows with the reference's.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "fit_figures.h"
#include "store.h"

namespace inspect {

class Hub;

// Another listing to compare the shown one with: a run of it kept in NAME.runs/, or any other file,
// read with the count of quantum numbers per state the shown listing is read with.
struct OtherListing {
    FitStore store;
    std::string path;  // the file read
    std::string title; // how the views name it: "run 20261219-101010", "b.fit"
};

// Owned by the hub, which keeps it current after every refresh. The check box and the spin box of
// compare mode only set it and show it; every view that shows a difference follows `changed`.
class Comparison : public QObject {
    Q_OBJECT

  public:
    explicit Comparison(const Hub& hub);

    // Switched on, whether or not the store holds an iteration to compare with. Comparing with another
    // listing counts as on.
    bool on() const { return on_; }
    // On, with a listing of at least one iteration.
    bool comparing() const;
    // The reference iteration (1-based), within 1..reference_max().
    int reference() const { return reference_; }
    // The highest reference the listing allows: its iteration count, at least 1.
    int reference_max() const { return max_; }
    // The reference iteration's table, or null when not comparing or it holds none. With another
    // listing: its last iteration's table (final_block).
    const FitTable* reference_table() const;

    // The other listing compared with, or null while the reference is an iteration of this one.
    const OtherListing* other() const { return other_.get(); }
    // The reference as the views name it: "iteration 3", or the other listing's title.
    std::string reference_name() const;
    // The other listing is the file shown (the same file, or one with the same bytes): every difference
    // is zero. False while comparing iterations.
    bool other_is_itself() const { return other_ && itself_; }

    // The pairing of the rows of the hub's table (the shown iteration's, the lines table's) with the
    // reference's: empty unless comparing with a table on both sides. matched() and
    // matched_reference() are the tables it pairs (null when empty), matched_load() the load they came
    // with.
    const RowMatch& row_match() const { return match_; }
    const FitTable* matched() const { return matched_; }
    const FitTable* matched_reference() const { return matched_ref_; }
    unsigned long long matched_load() const { return matched_loads_; }
    // The reference row holding the line of row `line` of the shown table, or -1: none, or the store
    // has changed since the pairing was made (a load whose refresh has not come yet).
    int reference_row(int line) const;

    void set_on(bool on);
    // Held to 1..reference_max(). Compares iterations again after another listing.
    void set_reference(int iteration);
    // Compares the shown iteration with another listing's outcome, and switches on (null: back to the
    // iterations, switched off). It stays through reloads until switched off or replaced.
    void set_other(std::shared_ptr<const OtherListing> other);

  signals:
    // On or off, the reference, its range or the pairing changed. After a refresh it comes after the
    // hub's `refreshed`, so that the lines table has taken the new table first.
    void changed();

  private:
    friend class Hub;
    // After every refresh (see Hub::refresh); true when something changed. The same file read again
    // keeps its reference, held to the iterations it now has; another file's iteration numbers name
    // other fits, so it starts again from the first.
    bool follow(bool listing_changed, bool other_file);
    // Pairs the tables anew where they changed; true when anything `changed` reports did.
    bool update();

    struct State {
        bool on = false;
        int reference = 1, max = 1;
        const FitTable *cur = nullptr, *ref = nullptr;
        unsigned long long loads = 0;
        const OtherListing* other = nullptr;
        bool itself = false;
        bool operator==(const State&) const = default;
    };
    State state() const;

    const Hub& hub_;
    bool on_ = false;
    int reference_ = 1;
    int max_ = 1;
    RowMatch match_;
    // The tables match_ was made for, and the load they came with.
    const FitTable *matched_ = nullptr, *matched_ref_ = nullptr;
    unsigned long long matched_loads_ = 0;
    std::shared_ptr<const OtherListing> other_;
    bool itself_ = false; // other_ is the file shown, as the last load found it
    void check_itself();
};

} // namespace inspect
