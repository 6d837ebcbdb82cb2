// The node rename dialog: its form and the rename checks.
#include "dialogs/node_name_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "node_dialog_form.h"
#include "support/status_texts.h"

namespace {

// Lets the user edit a node's name and hands back the new one after a confirmation and a length
// check. setNodeName must fill the dialog first, as accept compares the edited text with the name
// stored there. The result is kept in m_newName, which differs from the old name only after a
// confirmed and accepted change.
constexpr const char* kNodeNameForm = "NodeNameDialog";

QString nodeNameText(const char* text) { return node_dialogs::translated(kNodeNameForm, text); }

}  // namespace

// Builds the form as a heading row, the name group and the button box, one below the other in a
// single grid.
NodeNameDialog::NodeNameDialog(QWidget* parent) : QDialog(parent) {
  node_dialogs::registerNodeDialogResources();
  setObjectName(kNodeNameForm);
  resize(480, 260);
  setMinimumSize(470, 250);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  // The heading takes row 0 of the grid; the group and the buttons follow in rows 1 and 2 and span
  // both of its columns.
  node_dialogs::addHeading(grid, this, ":/icons/res/settings.png", nodeNameText("Change Node Name"), false);
  auto* outer = new QGroupBox(this);
  outer->setObjectName("groupBox");
  auto* outerLayout = new QVBoxLayout(outer);
  auto* node = new QGroupBox(nodeNameText("KORVANet Node"), outer);
  node->setObjectName("groupBox_2");
  auto* nodeGrid = new QGridLayout(node);
  QLabel* nameLabel = node_dialogs::makeLabel(node, "label_4", nodeNameText("Name:"));
  nameLabel->setFixedWidth(50);
  opNodeName_ = new QLineEdit(node);
  opNodeName_->setObjectName("opNodeName");
  opNodeName_->setMinimumSize(300, 30);
  nodeGrid->addWidget(nameLabel, 0, 0);
  nodeGrid->addWidget(opNodeName_, 0, 1, 1, 2);
  outerLayout->addWidget(node);
  // The expanding spacer takes up spare height, so the name row stays at the top of the group.
  outerLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  grid->addWidget(outer, 1, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  buttons->setObjectName("buttonBox");
  buttons->setMinimumSize(200, 40);
  grid->addWidget(buttons, 2, 0, 1, 2);
  layout->addLayout(grid);
  // The box's signals go to this class's accept, so OK passes through the checks there before the
  // dialog can close.
  connect(buttons, &QDialogButtonBox::accepted, this, &NodeNameDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &NodeNameDialog::reject);

  buttons->setMinimumHeight(40);
  for (QAbstractButton* button : buttons->buttons()) button->setMinimumHeight(40);
  node_dialogs::setNodeDialogWindow(this, nodeNameText("Net Node"));
  m_maxLength = 18;
}

NodeNameDialog::~NodeNameDialog() = default;

// Both names start out equal, so leaving the dialog by Cancel gives back the old name.
void NodeNameDialog::setNodeName(const std::string& name) {
  m_currentName = m_newName = name;
  opNodeName_->setText(QString::fromStdString(name));
  opNodeName_->setFocus(Qt::OtherFocusReason);
  auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
  for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
    buttons->button(which)->setAutoDefault(false);
}

// A refused change returns without calling QDialog::accept, which keeps the dialog open with the
// typed text.
void NodeNameDialog::accept() {
  const std::string text = opNodeName_->text().toStdString();
  // An unchanged name closes the dialog at once, with no question and no length check.
  if (text == m_currentName) {
    QDialog::accept();
    return;
  }
  if (vema2explorer::askYesNo(nodeNameText("Close Information").toStdString(),
                              nodeNameText("Rename Net Node?").toStdString(), this) != 3)
    return;
  // The limit is checked after the question was answered: a size of 18 passes, 19 shows the
  // message.
  if (text.size() > static_cast<std::size_t>(m_maxLength)) {
    vema2explorer::showErrorMessage(nodeNameText("Close Information").toStdString(),
                                    nodeNameText("Node name too long. \nMax. 18 characters allowed.").toStdString(),
                                    this);
    return;
  }
  // Stored just before closing, so a refused text never reaches m_newName.
  m_newName = text;
  QDialog::accept();
}

void NodeNameDialog::reject() { QDialog::reject(); }

void NodeNameDialog::keyPressEvent(QKeyEvent* event) { QDialog::keyPressEvent(event); }

void NodeNameDialog::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }
