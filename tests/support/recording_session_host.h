// A port session's host for tests without a window: it records what the
// session tells it (the screen's bytes, the transfer panel's texts, beeps,
// boxes, what runs) and hands received blocks on to onReceived when set.
#pragma once

#include "session/PortSessionHost.h"

#include <functional>
#include <string>
#include <vector>

class RecordingSessionHost final : public TPortSessionHost {
 public:
  void Received(const BYTE* bytes, DWORD count) override {
    screen.append(reinterpret_cast<const char*>(bytes), count);
    if (onReceived) onReceived(bytes, count);
  }
  void PasteSent(const std::string& bytes, std::size_t from, std::size_t to) override {}
  void TransferText(const QString& text) override { texts.push_back(text.toStdString()); }
  void Bell() override { ++bells; }
  void Failure(const char* caption, const std::string& text) override { failures.push_back(text); }
  void PortChanged() override {}
  void PortFailed(std::int32_t code) override {}
  void RunningChanged(TRunning what) override { running.push_back(what); }
  void WakeTick(bool now) override {}

  std::string screen;
  std::vector<std::string> texts;
  std::vector<std::string> failures;
  std::vector<TRunning> running;
  int bells = 0;
  std::function<void(const BYTE*, DWORD)> onReceived;
};
