#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The about box Frm_Info: the program's icon, name, version and date, and an OK button. Shown modally;
// it has no state, so every showing shows the same text.
class TFrm_Info : public QDialog {
public:
    static constexpr int ClientWidthPx = 212;
    static constexpr int ClientHeightPx = 118;

    explicit TFrm_Info(QWidget* parent = nullptr);
    ~TFrm_Info() override;

    // Closes the box, which ends its modal showing.
    void Btn_OKClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Btn_OK = nullptr;
};
