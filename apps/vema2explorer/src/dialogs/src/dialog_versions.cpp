// The versions dialog's form and its table.
#include "dialogs/dialog_versions.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "help_dialog_form.h"
#include "widgets/window_icon.h"

namespace {

// A driver entry shows this where its version is empty: the driver did not
// answer, so it is not running.
constexpr const char* kDriverNotLoaded = "Driver Not Loaded";
constexpr const char* kSystemDriver = "system driver";
// Names of up to this length are never driver entries, "system driver"
// alone being one character longer.
constexpr int kShortestDriverName = 12;

QString componentText(const std::string& text) {
  return QCoreApplication::translate("Component Version", text.c_str());
}

QTableWidgetItem* readOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

DialogVersions::DialogVersions(QWidget* parent) : QDialog(parent) {
  help_dialogs::registerHelpDialogResources();
  setObjectName("DialogVersions");
  resize(598, 477);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  QLabel* icon = help_dialogs::addHeading(grid, this, ":/icons/res/velmaris-logo.ico", tr("Software Versions"));
  table_ = new QTableWidget(this);
  table_->setObjectName("m_Table_VersionList");
  table_->setColumnCount(3);
  table_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  table_->setAlternatingRowColors(true);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setTextElideMode(Qt::ElideNone);
  table_->setWordWrap(false);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->horizontalHeader()->setVisible(false);
  table_->verticalHeader()->setVisible(false);
  table_->setHorizontalHeaderLabels({tr("Component"), tr("Version"), tr("Comment")});
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
  grid->addWidget(table_, 1, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
  buttons->setObjectName("buttonBox");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 2, 0, 1, 2);
  layout->addLayout(grid);

  setWindowTitle(tr("Versions"));
  const QIcon windowIcon = createWindowIcon();
  setWindowIcon(windowIcon);
  const QList<QSize> sizes = windowIcon.availableSizes();
  if (!sizes.isEmpty()) icon->setPixmap(windowIcon.pixmap(sizes.first()));
}

DialogVersions::~DialogVersions() = default;

void DialogVersions::setVersions(const std::vector<ComponentVersion>& versions) {
  table_->clearContents();
  table_->setRowCount(0);
  for (const ComponentVersion& entry : versions) {
    QString version = QString::fromStdString(entry.version);
    const QString name = QString::fromStdString(entry.description);
    if (name.size() > kShortestDriverName && name.contains(kSystemDriver) && version.isEmpty())
      version = tr(kDriverNotLoaded);
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(
        row, 0, readOnlyItem(QString("%1 (%2)").arg(componentText(entry.description), componentText(entry.fileName))));
    table_->setItem(row, 1, readOnlyItem(version));
    table_->setItem(row, 2, readOnlyItem(QString::fromStdString(entry.comment)));
  }
  table_->resizeColumnsToContents();
  table_->resizeRowsToContents();
}
