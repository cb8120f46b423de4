// Inside the layer: the message box that MessageBoxA shows. Tests read what it was given.
#pragma once

#include <QMessageBox>

// A message box that copies itself to the clipboard on Ctrl+C, laid out as on Windows.
class MessageBoxDialog : public QMessageBox {
public:
    MessageBoxDialog(QWidget* owner, const QString& rawText);
    // The text as given to the box, before its line breaks were made.
    const QString& RawText() const { return rawText_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString rawText_;
};
