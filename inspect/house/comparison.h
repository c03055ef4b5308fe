// SPDX-License-Identifier: GPL-3.0-or-later
// Compare mode's state: on or off, the reference iteration, and the pairing of the shown table's rows
// with the reference's.
#pragma once

#include <QObject>

#include "fit_figures.h"
#include "store.h"

namespace inspect {

class Hub;

// Owned by the hub, which keeps it current after every refresh. The check box and the spin box of
// compare mode only set it and show it; every view that shows a difference follows `changed`.
class Comparison : public QObject {
    Q_OBJECT

  public:
    explicit Comparison(const Hub& hub);

    // Switched on, whether or not the store holds an iteration to compare with.
    bool on() const { return on_; }
    // On, with a listing of at least one iteration.
    bool comparing() const;
    // The reference iteration (1-based), within 1..reference_max().
    int reference() const { return reference_; }
    // The highest reference the listing allows: its iteration count, at least 1.
    int reference_max() const { return max_; }
    // The reference iteration's table, or null when not comparing or it holds none.
    const FitTable* reference_table() const;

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
    // Held to 1..reference_max().
    void set_reference(int iteration);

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
};

} // namespace inspect
