// Text from outside (arguments, sysfs strings a USB device supplies) made
// safe to print on a terminal: control bytes become \xHH, so the text stays
// on its line and cannot send the terminal a sequence.
#pragma once

#include <string>

std::string Printable(const std::string& text);
