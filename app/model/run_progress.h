// The bar of a discharge run, told once per time step of the run. The bar
// stands for the work done of the work the run may take; the work is the
// steps, which the run takes at a pace the machine keeps.
//
// While the library's percentage rises the run is expected to end where its
// estimate says, but a run can outgrow that estimate by weeks (a small hole
// in a gas line leaks for weeks, and its percentage holds at 57 an hour after
// the leak opened). So the bar takes a share of the percentage x (0..1) that
// grows with it, 90 max(0.17 x, x^4.3): small until the run is well into its
// estimate (7 at half of it, 57 at nine tenths), moving from the start, and
// leaving room at the estimated end, which the run may outgrow again.
//
// Once the percentage holds still (the run has passed the end it was
// expected at), the bar moves with the steps: one point each time the steps
// since the command began have grown by a tenth from where the percentage
// came to hold (or the estimate last moved the bar), until they are a tenth
// of the steps the furthest end takes (the user's end time, else 30 days
// after the leak opened, at the pace of the last steps), and from there
// straight on to 99 at that end. A run that ends soon after its estimate
// keeps moving to its end, and a run of weeks moves at its own steady pace,
// past half only once it is as far as its steps say. A percentage that rises
// again (the estimate caught up with the run) moves the bar on as before. The
// bar never goes back and stays below 100 until the run has ended.
//
// A run with a user end time runs to it: from the leak's opening the bar is
// at least the share of the steps that end takes, at the present pace.
#pragma once

#include <release/release.h>

class DischargeBar {
public:
    static constexpr double MAX_SECONDS = RELEASE_LONGEST_RELEASE;
    // The growth of the steps that moves the bar one point once the
    // percentage holds (a stand is then at most 1/11 of the run).
    static constexpr double STEP_GROWTH = 1.1;

    // userEndSeconds: the user's end time after the leak opened, 0 for none.
    explicit DischargeBar(double userEndSeconds = 0.0) : m_userEnd(userEndSeconds) {}

    // One step of the run: the library's percentage, the simulated seconds
    // since the leak opened and whether the percentage holds still (RELTIM).
    // Returns the bar.
    int Step(int percent, double seconds, bool held);

    // The bar's share of the library's percentage before it holds (0..100).
    static int EstimateShare(int percent);

private:
    double m_userEnd;
    int m_shown = 0;
    long long m_steps = 0;
    // The pace: simulated seconds a step, over the last steps (0 before
    // the leak opens, when the seconds do not move).
    double m_pace = 0.0;
    double m_lastSeconds = 0.0;
    long long m_lastMoved = 0;
    bool m_held = false;
    bool m_outgrown = false;  // the percentage has held at least once
    // Where the percentage last came to hold or the estimate last moved the
    // bar, and the bar then.
    long long m_anchorStep = 0;
    int m_anchorBar = 0;
};
