// The rename of the measurement node picked in the node list: the node's
// name, a confirmation before a different one is handed back, and a limit
// of 18 bytes in UTF-8. The main window sends the name. GUI thread only.
#pragma once
#include <QDialog>
#include <string>

class QLineEdit;

class NodeNameDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NodeNameDialog(QWidget* parent);
  ~NodeNameDialog() override;

  // UTF-8; the name shown and, until another is accepted, handed back.
  void setNodeName(const std::string& name);
  // The name the caller sends when it differs from the one it gave.
  const std::string& newName() const { return m_newName; }

 public slots:
  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLineEdit* opNodeName_ = nullptr;
  std::string m_currentName;
  std::string m_newName;
  int m_maxLength = 18;
};
