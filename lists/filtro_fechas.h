#pragma once
// The invoice lists' date filter: "Fecha Inicio:", "Fecha Fin:", "M" (this month),
// "A" (this year) and "Filtrar".

#include <QDate>
#include <QGroupBox>

class QDateEdit;
class QPushButton;

class FiltroFechas : public QGroupBox {
    Q_OBJECT
public:
    explicit FiltroFechas(QWidget *padre);

    QDateEdit *DTPfini, *DTPffin;
    QPushButton *cmdmes, *cmdano, *cmdfiltrarfecha;

    // The day "M" and "A" count from: today, unless another day was set.
    QDate hoy() const { return hoy_.isValid() ? hoy_ : QDate::currentDate(); }
    void fija_hoy(const QDate &dia) { hoy_ = dia; }

public Q_SLOTS:
    void mes();
    void ano();
    // Emits filtrar() when the start is not after the end; otherwise says so.
    void comprueba_y_filtra();

Q_SIGNALS:
    void filtrar();

private:
    QDate hoy_;
};
