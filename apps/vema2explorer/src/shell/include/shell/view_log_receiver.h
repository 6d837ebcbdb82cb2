// The log receiver that feeds the main window's log dock from any thread
// that logs (defined beside the dock, in vx_log_view.cpp).
#pragma once
#include "uni/log_forwarder.h"

class VxLogView;

// Hands every record to the view as "<channel>: <message>" (an empty
// channel for a record without one). The view must outlive the sink that
// holds the receiver.
class ViewLogReceiver : public uni::log::UniLogReceiver {
 public:
  explicit ViewLogReceiver(VxLogView* view) : view_(view) {}
  void receive(const uni::log::UniLogRecord& record) override;

 private:
  VxLogView* view_;
};
