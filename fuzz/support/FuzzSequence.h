// A sequence of export requests decoded from one fuzz input, run on the two
// opened simulated 4130 LVs (FuzzBoards::Opened4130Lv): string, XML and
// numeric sets and gets whose targets, items and values are mostly drawn
// from the boards' own configuration documents, some free text, and a few
// longer sequences (scan layout and scan descriptor documents, a virtual
// board evaluation, a changed configuration applied and read back, a short
// acquisition with its ring read). Every text get checks that nothing is
// written past the size it gave. Requests that name host files or paths
// are not sent.
#pragma once
#include <cstddef>
#include <cstdint>

namespace korva_fuzz {

// Runs the requests of one input (at most a few dozen, each longer
// sequence at most once and three of them in all); afterwards both
// boards are stopped and open again. `restarts`: a request byte whose low
// seven bits are 120 or more starts board 0's acquisition and stops and
// starts the driver under it (a byte that otherwise means a short
// request; the first such byte of an input only), so that a reader beside
// the sequence meets its board gone.
void runExportSequence(const std::uint8_t* data, std::size_t size, bool restarts = false);

}  // namespace korva_fuzz
