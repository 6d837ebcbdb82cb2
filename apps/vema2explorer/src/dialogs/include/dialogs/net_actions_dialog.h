// The node options: six large buttons for what the user may do with the
// measurement node picked in the node list. The dialog only records the
// choice; the main window runs the flow behind it. GUI thread only.
#pragma once
#include <QDialog>

namespace exq {
class IfSystemModel;
}

class CNetActionsDialog : public QDialog {
  Q_OBJECT

 public:
  // Choice codes.
  enum Action { kCancel = 0, kRename = 1, kRebootSystem = 2, kRestartServer = 3, kChangeIP = 4, kUpdateNode = 5 };

  // The model only tells whether the node's software can be updated; it is
  // not kept.
  CNetActionsDialog(QWidget* parent, exq::IfSystemModel& model);
  ~CNetActionsDialog() override;

  // The pressed button's code; 0 also when the window was closed.
  int action() const { return m_action; }

 public slots:
  void hdl_ButtonClicked_ChangeIP();
  void hdl_ButtonClicked_RebootSystem();
  void hdl_ButtonClicked_RestartServer();
  void hdl_ButtonClicked_Rename();
  void hdl_ButtonClicked_Cancel();
  void hdl_ButtonClicked_UpdateNode();

 private:
  void choose(int action);

  int m_action = kCancel;
};
