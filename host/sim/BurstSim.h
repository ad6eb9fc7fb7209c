#pragma once
// What the simulator's burst commands share around a burst: the host made
// ready (the built-in device's static characteristics, no 3A scripts left,
// a fresh algorithm stand-in that keeps block copies) and put back, and the
// report's pictures.
#include <string>

namespace camsim {

void startBurstHost();
void endBurstHost();
// One picture of the report, `width` pixels wide, with its caption.
std::string figureHtml(const std::string& src, const std::string& caption, int width = 400);

}  // namespace camsim
