#pragma once
// The about box: program name, version and the maker's web address.

#include <QDialog>

class QLabel;
class QPushButton;

class frmacercade : public QDialog {
    Q_OBJECT
public:
    explicit frmacercade(QWidget *padre = nullptr);

    QLabel *lblversion, *lblweb;
    QPushButton *cmdaceptar;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void colorea(const QColor &color);
};
