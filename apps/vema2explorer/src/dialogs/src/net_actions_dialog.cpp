// The node options dialog: its form of six buttons and the choice codes.
#include "dialogs/net_actions_dialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "exq/system_model.h"
#include "node_dialog_form.h"

namespace {

// Shows a modal window of six buttons and records which one was pressed. The constructor builds
// the buttons from one table and connects each to its own slot; each slot passes its code to
// choose, which stores it in m_action and closes the window. The dialog carries out none of the
// actions itself.
constexpr const char* kNetActionsForm = "DialogNetActions";

}  // namespace

// The model is asked just once, here, whether the update button may be used; the shown code keeps
// no reference to it.
CNetActionsDialog::CNetActionsDialog(QWidget* parent, exq::IfSystemModel& model) : QDialog(parent) {
  node_dialogs::registerNodeDialogResources();
  setObjectName(kNetActionsForm);
  setWindowModality(Qt::ApplicationModal);
  setModal(true);
  resize(474, 200);
  setMinimumSize(320, 200);
  setBaseSize(300, 100);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setVerticalStretch(1);
  setSizePolicy(policy);

  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setSpacing(12);
  grid->setContentsMargins(5, 5, 5, 5);
  // The order of the entries is the order on the form, and the names are looked up again below, so
  // a renamed entry needs its findChild call changed too.
  const struct {
    const char* name;
    const char* text;
    const char* icon;
    void (CNetActionsDialog::*slot)();
  } buttons[] = {
      {"btnChangeIP", "Change \nNode IP", ":/tree_icons/res/network.png",
       &CNetActionsDialog::hdl_ButtonClicked_ChangeIP},
      {"btnRenameNode", "Rename \nNode", ":/icons/res/edit.png", &CNetActionsDialog::hdl_ButtonClicked_Rename},
      {"btnUpdateNode", "Software\nUpdate", ":/icons/res/swupdate.png",
       &CNetActionsDialog::hdl_ButtonClicked_UpdateNode},
      {"btnRebootSystem", "Reboot \nNode (CR)", ":/icons/res/reboot.png",
       &CNetActionsDialog::hdl_ButtonClicked_RebootSystem},
      {"btnRestartServer", "Restart \nNode (WR)", ":/icons/res/restart.png",
       &CNetActionsDialog::hdl_ButtonClicked_RestartServer},
      {"btn_Cancel", "Cancel", ":/icons/res/shutdown.png", &CNetActionsDialog::hdl_ButtonClicked_Cancel},
  };
  int place = 0;
  for (const auto& b : buttons) {
    QPushButton* button = node_dialogs::makeButton(this, b.name, node_dialogs::translated(kNetActionsForm, b.text));
    button->setStyleSheet("background-color: rgb(162, 162, 162);");
    button->setMinimumSize(100, 80);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setIconSize(QSize(32, 32));
    button->setIcon(QIcon(b.icon));
    // Three buttons to a row: place 4, the restart button, lands in row 1, column 1.
    grid->addWidget(button, place / 3, place % 3);
    connect(button, &QPushButton::clicked, this, b.slot);
    ++place;
  }
  // Push buttons in a dialog are auto-default; without this, Enter could pick Cancel as the
  // default button.
  findChild<QPushButton*>("btn_Cancel")->setAutoDefault(false);
  findChild<QPushButton*>("btnUpdateNode")->setEnabled(model.apiVersionAtLeast());
  node_dialogs::setNodeDialogWindow(this, node_dialogs::translated(kNetActionsForm, "Node Options"));
}

CNetActionsDialog::~CNetActionsDialog() = default;

// The code is stored before close(), so it is in place when a modal exec() returns. Closing the
// window by its frame does not come through here and leaves m_action as it was.
void CNetActionsDialog::choose(int action) {
  m_action = action;
  close();
}

void CNetActionsDialog::hdl_ButtonClicked_ChangeIP() { choose(kChangeIP); }
void CNetActionsDialog::hdl_ButtonClicked_RebootSystem() { choose(kRebootSystem); }
void CNetActionsDialog::hdl_ButtonClicked_RestartServer() { choose(kRestartServer); }
void CNetActionsDialog::hdl_ButtonClicked_Rename() { choose(kRename); }
void CNetActionsDialog::hdl_ButtonClicked_Cancel() { choose(kCancel); }
void CNetActionsDialog::hdl_ButtonClicked_UpdateNode() { choose(kUpdateNode); }
