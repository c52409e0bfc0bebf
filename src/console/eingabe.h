// Line input: the small modal input dialog (prompt, edit box with the previous answer as default,
// OK and "Abbruch") and the prompts built on it for one-character answers, reals and integers.
// "Abbruch" and Esc end the program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <string>

// The input dialog's own words: its title, its cancel button and that button's tool tip. German
// unless the program sets them in its language before the dialog is made.
struct InputDialogTexts {
  std::string title = "Eingabe";
  std::string cancel = "Abbruch";
  std::string cancelTip = "Abbruch des Programmes";
};
InputDialogTexts& DialogTexts();

class TEingabeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TEingabeDialog(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QLineEdit* Edit = nullptr;
  QPushButton* EscBtn = nullptr;

  // The width the dialog was given by the last ReadLine (the client width).
  int DialogWidth() const { return width(); }

  void EscBtnClick();
  // Activation: the edit box gets the focus with all its text selected.
  void Naechster();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

extern TEingabeDialog* EingabeDialog;

// Answers a rejected reply: the character 7 at the text cursor, and the bell.
void RingBell();

// Shows the dialog with the prompt and `text` as the default; text := the edited text.
void ReadLine(const std::string& prompt, std::string& text);
// One-character answer: the last character of the reply; an empty reply keeps the previous answer.
void ReadAnswer(const std::string& prompt, std::string& answer);
// Repeats the dialog until the reply (commas read as points) is a real; text keeps the reply as typed.
void PromptReal(const std::string& prompt, std::string& text, long double& value);
// Repeats the dialog until the reply is a 32-bit integer.
void PromptInteger(const std::string& prompt, std::string& text, std::int32_t& value);
