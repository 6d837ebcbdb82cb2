// The model picker list model over pickers of its own.
#include "views/list_view_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "views_test_support.h"

namespace {

// Feeds a picker list model with items owned by the fixture and checks its rows, roles and headers
// through the index interface that a view uses. The entries point back at those items, so board
// and enclosure are declared before the model and outlive it. The model tester listens to the same
// model during each test and aborts the run when an index or a signal breaks Qt's model rules.
class ListViewModelTest : public ::testing::Test {
 protected:
  exq::BoardListItem board{"KORVA-4130-LV", nullptr};
  exq::EnclosureListItem enclosure{"Default", nullptr};
  CListViewModel model;
  // Declared last, so it is destroyed before the model it watches.
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ListViewModelTest, OneRowPerPicker) {
  EXPECT_FALSE(model.index(0, 0).isValid());
  EXPECT_EQ(model.rowCount(), 0);
  // The null picker gets no row: three pointers make two rows, and the enclosure lands in row 1
  // rather than 2.
  ASSERT_TRUE(model.setItems({&board, nullptr, &enclosure}));
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("KORVA-4130-LV"));
  EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Default"));
  EXPECT_EQ(static_cast<ListModelEntry*>(model.index(1, 0).internalPointer())->picker, &enclosure);
  // Any column of a row; no row beyond the list, nor below a row.
  const QModelIndex wide = model.index(0, 5);
  ASSERT_TRUE(wide.isValid());
  EXPECT_EQ(wide.column(), 5);
  EXPECT_FALSE(model.index(2, 0).isValid());
  EXPECT_FALSE(model.index(-1, 0).isValid());
  EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
  EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
  ASSERT_TRUE(model.setItems({}));
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ListViewModelTest, TheNameUntranslatedBesideItsTranslation) {
  ASSERT_TRUE(model.setItems({&enclosure}));
  // Set up after setItems, so the row has to look its text up when it is asked and not keep the
  // one from the time it was made.
  views_test::DevicesTranslation translation({{"Default", QStringLiteral("Standard")}});
  const QModelIndex row = model.index(0, 0);
  EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("Standard"));
  // The user role still gives the stored name, so a lookup by name has to read this role and not
  // the display text.
  EXPECT_EQ(row.data(Qt::UserRole).toString(), QStringLiteral("Default"));
  EXPECT_FALSE(row.data(Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model.data(QModelIndex(), Qt::UserRole).isValid());
}

TEST_F(ListViewModelTest, NoHeader) {
  ASSERT_TRUE(model.setItems({&board}));
  for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
    for (int role : {Qt::DisplayRole, Qt::UserRole})
      for (int section : {0, 1, -1}) EXPECT_FALSE(model.headerData(section, orientation, role).isValid());
}

}  // namespace
