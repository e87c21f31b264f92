// The pen's font carries what this libvterm has no attribute for: dim text
// (SGR 2), text drawn while the program conceals it (SGR 8), and echoed text,
// drawn in the typed colour whatever colour the program set. Programs hardly
// ever choose the alternative fonts 7 to 9.
#pragma once

constexpr int kDimFont = 7;
constexpr int kConcealFont = 8;
constexpr int kEchoFont = 9;
