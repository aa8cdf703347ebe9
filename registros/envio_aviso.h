#pragma once
// The main window's word on the billing records: a note in its status bar while records
// (of this year or of an earlier one) wait to be sent or have been rejected, the sending started at start-up and after every
// new record, and, once per session, a plain message when there is no certificate to send
// them with (the records keep accumulating meanwhile).

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class QMainWindow;

class AvisoEnvio : public QObject {
    Q_OBJECT
public:
    explicit AvisoEnvio(QMainWindow *principal);
    QLabel *etiqueta() const { return lbl_; }
    // Forgets that the missing certificate was already told (a new session, in tests).
    static void olvida_aviso();

public Q_SLOTS:
    // Reads the counts of the open company, starts the sending of new records, shows the note.
    void actualiza();

private:
    QMainWindow *principal_;
    QLabel *lbl_;
    QTimer temporizador_;
    QString base_;           // database the counts belong to
    int registros_ = -1;     // records seen there at the last look
    // Waiting records of the company's earlier years: read again on another company and
    // after every sending (nothing else adds to them while this year is open).
    int anteriores_ = 0;
    bool relee_anteriores_ = true;
};
