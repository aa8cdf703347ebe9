#pragma once
// The date box of every screen. People type dates as they write them ("15/03/2026",
// "15/3/26", "15-3-2026", "15032026"), type over the part they selected or pick one
// from the calendar. The typed text is taken as a whole when the box is left, and before
// anything else can act on it: a shortcut pressed in the box (Alt+A on "Aceptar", a menu
// key) or a click anywhere else (a toolbar button, a menu) takes it first. A date that
// does not exist is said so, the action does not happen and the box keeps the focus.

#include <QDate>
#include <QDateEdit>

class CampoFecha : public QDateEdit {
    Q_OBJECT
public:
    explicit CampoFecha(QWidget *padre = nullptr);

    // Takes the typed text. False, after telling the user, when it is not a date.
    bool confirma();
    bool hay_texto_pendiente() const { return escrito_; }

    // What a typed text stands for; day and month default to those of referencia when the
    // text gives only the year (year-only boxes). Invalid when it is no date; then motivo
    // (when given) says why in words for the user.
    static QDate interpreta(const QString &texto, const QDate &referencia, bool solo_anyo = false,
                            QString *motivo = nullptr);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *objeto, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    bool focusNextPrevChild(bool siguiente) override;
    QValidator::State validate(QString &texto, int &pos) const override;

private:
    bool solo_anyo() const;
    void escribe(const QString &texto, int tecla);
    void pendiente(bool escrito);
    bool es_mio(const QObject *objeto) const;

    bool escrito_ = false;   // typed text not taken yet
    QKeyCombination rechazada_{};  // the shortcut refused for a wrong date: its key press is dropped
    bool avisando_ = false;  // the message about a wrong date is on screen
};
