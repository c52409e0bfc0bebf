// The input dialog and the prompts built on it.
#include "eingabe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>

#include <algorithm>

#include "fenster_graf.h"
#include "kern_graf.h"
#include "number_text.h"
#include "windows1252.h"

// Runs the modal input dialog and the prompts on top of it. One dialog object, reached through the
// global pointer its constructor sets, serves every prompt, so it must exist before ReadLine is
// called. ReadLine resizes and fills that dialog, blocks in exec and copies the edited text back;
// ReadAnswer, PromptReal and PromptInteger all go through it. Widget sizes left by one call are
// the starting point of the next.
TEingabeDialog* EingabeDialog = nullptr;

namespace {

constexpr int kFormHeight = 167;
constexpr int kDefaultDialogWidth = 344;
constexpr int kFormLabelHeight = 16;

QFont DialogFont(int pixelSize) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}


}  // namespace

void RingBell() {
  WriteText(std::string(1, '\a'));
  QApplication::beep();
}

// The constructor reads the cancel texts once, so changing them later has no effect on an existing
// dialog; ReadLine applies the title again each time.
InputDialogTexts& DialogTexts() {
  static InputDialogTexts texts;
  return texts;
}

TEingabeDialog::TEingabeDialog(QWidget* parent) : QDialog(parent) {
  EingabeDialog = this;
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle(QString::fromStdString(DialogTexts().title));
  setModal(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFont(DialogFont(11));

  Label1 = new QLabel(QStringLiteral("String-Eingabe"), this);
  Label1->setFont(DialogFont(15));
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The form's 16 pixels cut off the descenders (g, j, p, q, y) of the fonts found here: the label
  // is as tall as its font needs, and everything below it moves down by as much.
  const int labelHeight = std::max(kFormLabelHeight, QFontMetrics(Label1->font()).height());
  // With a font 19 pixels high, shift is 3: the edit box sits at 68 instead of 65 and the form is
  // 170 high.
  const int shift = labelHeight - kFormLabelHeight;
  Label1->setGeometry(0, 24, 104, labelHeight);
  setFixedSize(kDefaultDialogWidth, kFormHeight + shift);

  Edit = new QLineEdit(QStringLiteral("Eingabestring"), this);
  Edit->setGeometry(108, 65 + shift, 121, 21);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(56, 108 + shift, 81, 29);
  OKBtn->setDefault(true);
  OKBtn->setAutoDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

  EscBtn = new QPushButton(QString::fromStdString(DialogTexts().cancel), this);
  EscBtn->setGeometry(208, 108 + shift, 89, 29);
  // Without autoDefault, Enter still goes to OK when this button has the focus.
  EscBtn->setAutoDefault(false);
  EscBtn->setToolTip(QString::fromStdString(DialogTexts().cancelTip));
  connect(EscBtn, &QPushButton::clicked, this, &TEingabeDialog::EscBtnClick);

  setTabOrder(Edit, OKBtn);
  setTabOrder(OKBtn, EscBtn);
}

void TEingabeDialog::EscBtnClick() { Halt(); }

// Esc in the dialog.
void TEingabeDialog::reject() { Halt(); }

// Closing the dialog from the window frame is no answer either.
void TEingabeDialog::closeEvent(QCloseEvent* event) {
  // The close is refused first, so the dialog does not hide and let exec return as if answered.
  event->ignore();
  Halt();
}

void TEingabeDialog::Naechster() {
  Edit->setFocus();
  Edit->selectAll();
}

// exec shows the dialog anew for each prompt, so the default text set just before is selected and
// typing replaces it.
void TEingabeDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Naechster();
}

void ReadLine(const std::string& prompt, std::string& text) {
  TEingabeDialog& dialog = *EingabeDialog;
  // Allows 15 pixels per character of the default text.
  const int e = static_cast<int>(CharacterCount(text)) * 15;
  int dialogWidth = kDefaultDialogWidth;
  const QString qprompt = QString::fromStdString(prompt);
  const int l = QFontMetrics(dialog.Label1->font()).horizontalAdvance(qprompt);
  if (dialogWidth - 70 < l) dialogWidth = l + 70;
  // The remembered edit width only widens the dialog; the edit box then gets its own width.
  int w = dialog.Edit->width();
  // For 20 characters e is 300: coming from a width of 121, w becomes 370 and the dialog 440,
  // while the edit box itself gets 300.
  if (e + 70 > w) w = e + 70;
  else if (3 * e < w) w = 3 * e;
  if (w + 70 > dialogWidth) dialogWidth = w + 70;
  const int dialogHeight = dialog.height();
  dialog.setFixedSize(dialogWidth, dialogHeight);

  // Equal gaps left, between and right of the buttons: at width 440, (440 - 81 - 89) / 3 = 90 puts
  // OK at 90 and cancel at 261.
  const int okLeft = (dialogWidth - dialog.OKBtn->width() - dialog.EscBtn->width()) / 3;
  dialog.OKBtn->move(okLeft, dialog.OKBtn->y());
  dialog.EscBtn->move(2 * okLeft + dialog.OKBtn->width(), dialog.EscBtn->y());

  const int editWidth = std::max(e, 150);
  dialog.Edit->setGeometry((dialogWidth - editWidth) / 2, dialog.Edit->y(), editWidth,
                           dialog.Edit->height());
  dialog.Edit->clear();
  dialog.Edit->setText(QString::fromStdString(text));

  dialog.Label1->setText(qprompt);
  dialog.Label1->setGeometry((dialogWidth - l) / 2, dialog.Label1->y(), l, dialog.Label1->height());

  if (Grundfenster != nullptr) {
    const QRect client = Grundfenster->geometry();
    dialog.move(client.left() + (client.width() - dialogWidth) / 2,
                client.top() + (client.height() - dialogHeight) / 2);
  }
  dialog.setWindowTitle(QString::fromStdString(DialogTexts().title));
  // The result code needs no check: cancel, Esc and closing go to Halt, which leaves OK as the way
  // back here.
  dialog.exec();
  ReactivateConsoleWindow();
  text = dialog.Edit->text().toStdString();
}

void ReadAnswer(const std::string& prompt, std::string& answer) {
  std::string text = answer;
  ReadLine(prompt, text);
  const QString reply = QString::fromStdString(text);
  // The reply "ja" gives "a".
  if (!reply.isEmpty()) answer = QString(reply.back()).toStdString();
}

void PromptReal(const std::string& prompt, std::string& text, long double& value) {
  for (;;) {
    // A rejected reply stays in text and so becomes the next round's default, ready to be
    // corrected.
    ReadLine(prompt, text);
    if (ParseAnswerReal(text, value) == 0) return;
    RingBell();
  }
}

void PromptInteger(const std::string& prompt, std::string& text, std::int32_t& value) {
  for (;;) {
    ReadLine(prompt, text);
    if (ParseInteger(text, value) == 0) return;
    RingBell();
  }
}
