// The channel module dialog's form, the module list of the board and the
// change of the channels' module items.
#include "dialogs/channel_modules_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include "help_dialog_form.h"
#include "widgets/window_icon.h"

namespace {

// The three names are looked up in the tree: the module list is a child of the board and its
// children's texts are the choices; each channel under the channel properties holds its own module
// item.
constexpr const char* kModuleListName = "ChannelModuleList";
constexpr const char* kModuleItemName = "ChannelModule";
constexpr const char* kChannelsName = "ChannelProperties";

// Clears first, so that the module is the item's one text and getLastText() in setItem reads it
// back.
void setModuleText(exq::SystemTreeItem& item, const std::string& module) {
  item.clearTexts();
  item.addText(module);
}

}  // namespace

CChannelModulesDialog::CChannelModulesDialog(QWidget* parent) : QDialog(parent), parent_(parent) {
  setObjectName("DialogPowerModules");
  setWindowModality(Qt::ApplicationModal);
  resize(538, 139);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  auto* label = new QLabel(tr("Channel Module:"), this);
  label->setObjectName("m_ComboLabel");
  modules_ = new QComboBox(this);
  modules_->setObjectName("m_modulesComboBox");
  label->setBuddy(modules_);
  operation_ = new QLabel(tr("Setup Channel Module on this channel."), this);
  operation_->setObjectName("m_operation_msg");
  QPushButton* cancel = help_dialogs::fixedButton(this, "m_Btn_Cancel", tr("Cancel"));
  QPushButton* apply = help_dialogs::fixedButton(this, "m_Btn_Apply", tr("Apply"));
  cancel->setAutoDefault(false);
  apply->setAutoDefault(false);
  grid->addWidget(label, 0, 0);
  grid->addWidget(modules_, 0, 1, 1, 3);
  grid->addWidget(operation_, 1, 0, 1, 4);
  grid->addWidget(cancel, 2, 0);
  grid->addItem(new QSpacerItem(163, 17, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1, 1, 2);
  grid->addWidget(apply, 2, 3);

  setWindowTitle(tr("Channel Module Configuration"));
  setWindowIcon(createWindowIcon());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(apply, &QPushButton::clicked, this, &CChannelModulesDialog::save);
}

CChannelModulesDialog::~CChannelModulesDialog() = default;

// Takes either a board, for a choice that goes to all its channels, or one channel's module item.
// Anything else, null included, leaves `board` null and marks the dialog unusable.
void CChannelModulesDialog::setItem(exq::SystemTreeItemPtr item) {
  item_ = std::move(item);
  const exq::SystemTreeItem* board = nullptr;
  if (item_ && item_->getType() == exq::item_type::kBoard) {
    board = item_.get();
    operation_->setText(tr("Setup Channel Modules all channels."));
  } else if (item_ && item_->getType() == exq::item_type::kInfo) {
    // ChannelModule, its channel, the board's ChannelProperties, the board.
    const exq::SystemTreeItem* channel = item_->getParent();
    // Each step up is checked, as an info item elsewhere in the tree may have fewer ancestors; the
    // cast below then accepts the top one only if it is a device.
    const exq::SystemTreeItem* channels = channel ? channel->getParent() : nullptr;
    const exq::SystemTreeItem* owner = channels ? channels->getParent() : nullptr;
    if (dynamic_cast<const exq::DeviceItem*>(owner)) board = owner;
    currentModule_ = item_->getLastText();
  }
  if (!board) {
    // close() cannot stop an exec() that comes later, so the flag makes exec() return Rejected
    // without showing the window.
    unusable_ = true;
    close();
    return;
  }
  for (const exq::SystemTreeItemPtr& child : board->getChildren()) {
    if (child->name() != kModuleListName) continue;
    for (const exq::SystemTreeItemPtr& module : child->getChildren())
      for (const std::string& name : module->getTexts()) {
        modules_->addItem(QIcon(), QString::fromStdString(name));
        // The entry just added is at count() - 1: the third name added gets index 2. If a name is
        // listed twice, the later one stays selected.
        if (name == currentModule_) modules_->setCurrentIndex(modules_->count() - 1);
      }
  }
}

int CChannelModulesDialog::exec() { return unusable_ ? QDialog::Rejected : QDialog::exec(); }

// Writes the choice into the tree items, not to the board itself. A channel without a module item
// is passed over.
void CChannelModulesDialog::save() {
  if (!item_) {
    close();
    return;
  }
  const std::string chosen = modules_->currentText().toStdString();
  if (item_->getType() == exq::item_type::kBoard) {
    if (const exq::SystemTreeItemPtr channels = item_->findChild(kChannelsName))
      for (const exq::SystemTreeItemPtr& channel : channels->getChildren())
        if (const exq::SystemTreeItemPtr module = channel->findChild(kModuleItemName)) setModuleText(*module, chosen);
  } else {
    setModuleText(*item_, chosen);
  }
  // The tree text is set in either case, but listeners hear of it only when the choice differs
  // from the module read in setItem. That one is read only from a channel's item, not from a
  // board.
  if (chosen != currentModule_ && parent_) emit channelModuleChanged();
  close();
}
