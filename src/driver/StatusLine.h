// The live status line: while sampling, when standard error is a terminal,
// one line there shows the samples so far, the successes, the sampling rate
// and how many tests have decided. It is redrawn at most four times a
// second and erased before every result line and every error line, so the
// output itself never changes; when standard error is not a terminal it
// writes nothing at all.
#ifndef SMC_STATUSLINE_H
#define SMC_STATUSLINE_H

#include <string>

namespace smc {

// The text of the line, without control characters.
std::string statusText(unsigned long samples, unsigned long successes, double perSecond,
                       int decided, int total);

// Redraws the line if it is enabled and the last redraw is old enough.
void showStatus(unsigned long samples, unsigned long successes, int decided, int total);

// Erases the line if it is on the screen.
void eraseStatus();

} // namespace smc

#endif
