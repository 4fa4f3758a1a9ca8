// The phase boundaries of the compositional tables between their nodes, found
// on the stability test: the bubble or dew point below each one-phase node of
// a temperature column, which labels the node liquid or gas; the dew line of
// each pressure row between the temperature columns; and the bubble and dew
// pressures of each column between the pressure rows. They go into the gas
// mass fraction table (and PBUB) in the form the lookup reads.
#include <algorithm>
#include <cmath>

#include "pvt/pvt.h"
#include "pvt/stability.h"

namespace rel {

namespace {

// The width (K) to which a phase boundary along a pressure row is halved:
// 8 halvings of the widest interval (50 K), 6 of 15 K.
constexpr double ROW_WIDTH = 0.25;

// Halvings of the pressure interval in which a temperature column's bubble
// or dew point is sought: 7 take the widest interval above the bubble points
// (12.5-18 MPa) to 43 kPa.
constexpr int P_BISECTIONS = 7;

constexpr int P_INTERVALS = 1 << P_BISECTIONS;

// Point m (0..P_INTERVALS) of the geometric bisection between p_split and
// p_one, formed along the halvings' own path, so that a search that visits
// the points in another order tests the very pressures the halvings would.
double bisection_point(double p_split, double p_one, int m) {
    double lo = p_split, hi = p_one;
    int mlo = 0, mhi = P_INTERVALS;
    while (m != mlo && m != mhi) {
        const double mid = std::sqrt(lo * hi);
        const int mmid = (mlo + mhi) / 2;
        if (m == mmid) return mid;
        if (m > mmid) {
            lo = mid;
            mlo = mmid;
        } else {
            hi = mid;
            mhi = mmid;
        }
    }
    return m == mlo ? lo : hi;
}

// Where the earlier columns turned between the same two nodes: the last two
// temperatures (C) and the intervals of the halvings' grid.
struct Turns {
    int n = 0;
    double t[2] = {};
    int k[2] = {};
    // The interval expected at T_C, along the line through the last two
    // (-1 where there is none yet).
    int expected(double T_C) const {
        if (n == 0) return -1;
        if (n == 1 || t[1] == t[0]) return k[1];
        const double e = k[1] + (k[1] - k[0]) * (T_C - t[1]) / (t[1] - t[0]);
        return static_cast<int>(std::lround(std::min(std::max(e, 1.0), P_INTERVALS - 1.0)));
    }
    void add(double T_C, int interval) {
        t[0] = t[1];
        k[0] = k[1];
        t[1] = T_C;
        k[1] = interval;
        n = std::min(n + 1, 2);
    }
};

// The pressure between p_split (the feed splits) and p_one (one phase) where
// the stability test turns, at T_C (C): the middle of the interval of the
// halvings' grid in which it turns; p_last_split, where given, gets that
// interval's end on the split side. The boundary moves little and smoothly
// from column to column, so the search steps out from where the earlier
// columns' turns over the same two nodes point, and halves from the whole
// bracket only where there are none.
double phase_boundary_pressure(double T_C, double p_split, double p_one, Turns& turns,
                               double* p_last_split = nullptr) {
    signed char known[P_INTERVALS + 1];
    for (signed char& k : known) k = -1;
    known[0] = 1;
    known[P_INTERVALS] = 0;
    auto splits_at = [&](int m) {
        if (known[m] < 0)
            known[m] =
                feed_splits(T_C + 273.15, bisection_point(p_split, p_one, m) / PA_PER_ATM) ? 1 : 0;
        return known[m] == 1;
    };
    int lo = 0, hi = P_INTERVALS;  // the feed splits at lo and not at hi
    const int guess = turns.expected(T_C);
    if (guess > 0 && guess < P_INTERVALS) {
        if (splits_at(guess)) {
            lo = guess;
            for (int step = 1; lo + 1 < hi; step *= 2) {
                const int m = std::min(lo + step, hi);
                if (m == hi || !splits_at(m)) {
                    hi = m;
                    break;
                }
                lo = m;
            }
        } else {
            hi = guess;
            for (int step = 1; lo + 1 < hi; step *= 2) {
                const int m = std::max(hi - step, lo);
                if (m == lo || splits_at(m)) {
                    lo = m;
                    break;
                }
                hi = m;
            }
        }
    }
    while (hi - lo > 1) {
        const int m = (lo + hi) / 2;
        (splits_at(m) ? lo : hi) = m;
    }
    turns.add(T_C, lo);
    if (p_last_split) *p_last_split = bisection_point(p_split, p_one, lo);
    return std::sqrt(bisection_point(p_split, p_one, lo) * bisection_point(p_split, p_one, hi));
}

// The temperature (C) between t_split (the feed splits) and t_one (one phase)
// at p (Pa) where the stability test turns, halved to ROW_WIDTH; t_last_split,
// where given, gets the last temperature at which it split.
double phase_boundary_temperature(double t_split, double t_one, double p,
                                  double* t_last_split = nullptr) {
    double lo = t_split, hi = t_one;
    while (std::fabs(hi - lo) > ROW_WIDTH) {
        const double mid = 0.5 * (lo + hi);
        (feed_splits(mid + 273.15, p / PA_PER_ATM) ? lo : hi) = mid;
    }
    if (t_last_split) *t_last_split = lo;
    return 0.5 * (lo + hi);
}

// Density (kg/m3) of a phase of composition w at FLSCOM's T and P, at its
// root of lowest Gibbs energy, translated as the tables' densities are.
double density_of(const double* w) {
    double lp[MXCOMP + 1];
    const PhaseRoot root = lnphi_lowest(w, lp);
    PrMixture m;
    mixing_rule(FLSCOM.T, FLSCOM.P, w, m);
    return molar_mass(w) / (root.v_over_b * m.b - table_volume_shift(w));
}

// A feed at least twice as dense as the equation's critical point is a
// liquid whatever forms in it: a denser phase forming there is a second
// liquid (methane and an oil's heavy ends part so at -150 C and below).
constexpr double LIQUID_VOLUME_RATIO = PR_CRITICAL_VOLUME_RATIO / 2.0;

// Whether the one-phase side of the phase boundary next to T_C (C) and p
// (Pa), where the feed splits, is a liquid: at a bubble point the phase that
// forms first is lighter than the feed (the fluid above it is a compressed
// liquid), at a dew point it is denser (a gas), unless the feed is a liquid
// by its own density.
bool liquid_above_boundary(double T_C, double p) {
    double w[MXCOMP + 1], lp[MXCOMP + 1];
    if (!deepest_trial_phase(T_C + 273.15, p / PA_PER_ATM, w)) return false;
    if (density_of(w) < density_of(FLSCOM.Z)) return true;
    return lnphi_lowest(FLSCOM.Z, lp).v_over_b < LIQUID_VOLUME_RATIO;
}

bool split_value(float b) { return b > 0.0f && b < 1.0f; }

// The phase boundary between a split node and the one-phase node above it in
// a temperature column: its pressure (Pa), and whether the one-phase side is
// a liquid.
struct ColumnBoundary {
    bool liquid = false;
    double p = 0.0;
};

// The labels of the one-phase nodes from the phase boundaries: lowering the
// pressure from a one-phase node, the first phase boundary met is a bubble
// point (the node is a compressed liquid, 0) or a dew point (a gas, 1). Each
// column's boundaries above its splits are found in `above` (by the lower
// row). A column that never splits is one connected piece of the one-phase
// region, and takes one label: that of the side of the phase envelope it
// lies on, from the kind of the boundary along the pressure row of the
// lowest split of the nearest column that splits. Nodes with no boundary
// below them keep the label of their flash.
void labels_from_boundaries(PVTBLK& blk, ColumnBoundary (&above)[20][20]) {
    auto beta = [&](int i, int j) -> float& { return blk.TAB[6][i][j]; };
    Turns turns_at[20];
    bool splits[20] = {};
    for (int j = 0; j < 20; ++j) {
        const ColumnBoundary* below = nullptr;
        for (int i = 0; i < 20; ++i) {
            if (split_value(beta(i, j))) {
                splits[j] = true;
                below = nullptr;
                continue;
            }
            if (i > 0 && split_value(beta(i - 1, j))) {
                ColumnBoundary& cb = above[j][i - 1];
                double p_split;
                cb.p = phase_boundary_pressure(blk.T[j], blk.P[i - 1], blk.P[i], turns_at[i - 1],
                                               &p_split);
                cb.liquid = liquid_above_boundary(blk.T[j], p_split);
                below = &cb;
            }
            if (below) beta(i, j) = below->liquid ? 0.0f : 1.0f;
        }
    }
    // the label of the one-phase side of each column that splits, colder
    // and warmer (-1 not yet found)
    float side_label[20][2];
    for (auto& l : side_label) l[0] = l[1] = -1.0f;
    for (int j = 0; j < 20; ++j) {
        if (splits[j]) continue;
        int k = -1;  // the nearest column that splits
        for (int d = 1; d < 20 && k < 0; ++d) {
            if (j - d >= 0 && splits[j - d])
                k = j - d;
            else if (j + d < 20 && splits[j + d])
                k = j + d;
        }
        if (k < 0) return;  // no column splits: every node keeps its flash's label
        const int side = k < j ? 1 : 0, toward = side ? k + 1 : k - 1;
        float& label = side_label[k][side];
        if (label < 0.0f) {
            int row = 0;
            while (!split_value(beta(row, k))) ++row;
            double t_split;
            phase_boundary_temperature(blk.T[k], blk.T[toward], blk.P[row], &t_split);
            label = liquid_above_boundary(t_split, blk.P[row]) ? 0.0f : 1.0f;
        }
        for (int i = 0; i < 20; ++i) beta(i, j) = label;
    }
}

// The dew line between two temperature columns of a pressure row: the run
// interpolates the gas fraction linearly in temperature, so a gas node next
// to a two-phase one would show liquid up to the gas node. The gas node is
// given the value that the line through the two-phase node reaches at the
// dew temperature, and the lookup, which clips the fraction to 0..1, holds
// the gas from there on.
void dew_lines(PVTBLK& blk) {
    const float* const T = blk.T;
    for (int i = 0; i < 20; ++i) {
        float* row = &blk.TAB[6][i][0];
        bool gas[20];
        for (int j = 0; j < 20; ++j) gas[j] = row[j] >= 1.0f;
        for (int j = 0; j + 1 < 20; ++j) {
            const bool split_lo = split_value(row[j]), split_hi = split_value(row[j + 1]);
            if (!((gas[j] && split_hi) || (gas[j + 1] && split_lo))) continue;
            const int q = gas[j] ? j + 1 : j, g = gas[j] ? j : j + 1;
            const double tb = phase_boundary_temperature(T[q], T[g], blk.P[i]);
            const double span = std::max(std::fabs(tb - T[q]), 0.01 * std::fabs(T[g] - T[q]));
            const double v = 1.0 + (1.0 - row[q]) * std::fabs(T[g] - tb) / span;
            // A gas node between two splits takes the nearer of the two.
            if (row[g] == 1.0f || v < row[g]) row[g] = static_cast<float>(v);
        }
    }
}

// The phase boundaries of each temperature column in the pressure direction.
// Where the highest split of an oil's column lies below liquid nodes only, the
// column's bubble pressure goes into PBUB: the lookup draws the gas fraction
// to 0 there and holds none above it. Where a split lies next to a gas node
// in pressure (the upper dew line of a condensate), the gas node is given the
// value that the line through the split reaches at the dew pressure, as
// dew_lines does along the pressure rows, and the nearer of that and the
// value of its row stands. The boundaries above the splits are those
// labels_from_boundaries found.
void pressure_lines(PVTBLK& blk, const ColumnBoundary (&above)[20][20]) {
    auto beta = [&](int i, int j) -> float& { return blk.TAB[6][i][j]; };
    // The turns of each pair of rows with the split above the gas, by the
    // lower row.
    Turns dew_below[20];
    for (int j = 0; j < 20; ++j) {
        int top = -1;
        for (int i = 19; i >= 0 && top < 0; --i)
            if (split_value(beta(i, j))) top = i;
        if (top >= 0 && top < 19) {
            // The lookup holds the column's bubble pressure up to the next
            // column: not where that one is gas above it.
            bool liquid_above = true;
            for (int i = top + 1; i < 20; ++i)
                liquid_above =
                    liquid_above && beta(i, j) == 0.0f && (j == 19 || beta(i, j + 1) < 1.0f);
            if (liquid_above) blk.PBUB[j] = static_cast<float>(above[j][top].p);
        }
        // dew points between a split and a gas node (values of 1 and above)
        bool gas[20];
        for (int i = 0; i < 20; ++i) gas[i] = beta(i, j) >= 1.0f;
        for (int i = 0; i + 1 < 20; ++i) {
            const bool split_lo = split_value(beta(i, j)), split_hi = split_value(beta(i + 1, j));
            if (!((gas[i] && split_hi) || (gas[i + 1] && split_lo))) continue;
            const int q = gas[i] ? i + 1 : i, g = gas[i] ? i : i + 1;
            const double pd =
                q == i ? above[j][i].p
                       : phase_boundary_pressure(blk.T[j], blk.P[q], blk.P[g], dew_below[i]);
            const double pq = blk.P[q], pg = blk.P[g];
            const double span = std::max(std::fabs(pd - pq), 0.01 * std::fabs(pg - pq));
            const double v = 1.0 + (1.0 - beta(q, j)) * std::fabs(pg - pd) / span;
            float& b = beta(g, j);
            if (b == 1.0f || v < b) b = static_cast<float>(v);
        }
    }
}

}  // namespace

void phase_boundaries(PVTBLK& blk) {
    ColumnBoundary above[20][20];
    labels_from_boundaries(blk, above);
    dew_lines(blk);
    pressure_lines(blk, above);
}

}  // namespace rel
