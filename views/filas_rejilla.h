#pragma once
// The rows a grid holds, kept by column: each cell is a kind byte and an eight-byte slot (a
// whole number, a real, a day, or where its text is). A year's due items fully read are
// hundreds of thousands of rows; a variant per cell took about a kilobyte a row.
// Values come back in the forms the grid has always handled: whole numbers as qlonglong,
// reals as double, texts (dates too, as 'yyyy-MM-dd') as QString, NULL as an invalid variant.

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class FilasRejilla {
public:
    explicit FilasRejilla(int campos = 0);

    int filas() const { return filas_; }
    int campos() const { return int(columnas_.size()); }
    void reserva(size_t filas);

    QVariant valor(int fila, int campo) const;
    bool nulo(int fila, int campo) const;
    QVector<QVariant> fila(int fila) const;
    void fija(int fila, int campo, const QVariant &v);

    // A row is added one value per field, in order, then closed.
    void pon_nulo(int campo);
    void pon_entero(int campo, qint64 v);
    void pon_real(int campo, double v);
    void pon_texto(int campo, const char *utf8, qsizetype bytes);
    void pon(int campo, const QVariant &v);
    void cierra_fila() { ++filas_; }

    void agrega(const QVector<QVariant> &fila);
    void agrega_nulas(int n);
    // Drops the marked rows, keeping the order of the others.
    void elimina(const std::vector<bool> &quitar);
    // Once every row is read: the lookup that finds repeated texts is no longer worth its memory.
    void termina_lectura();

private:
    enum Clase : std::uint8_t { Nulo, Entero, Real, Dia, Compartido, Utf8, Otro };
    struct Celda {
        Clase clase;
        std::uint64_t dato;
    };

    struct Columna {
        std::vector<std::uint8_t> clase;
        std::vector<std::uint64_t> dato;
        std::vector<QString> compartidos;      // texts that may repeat, held once each
        QHash<QString, std::uint32_t> indice;  // text → place in compartidos, while reading
        bool busca = true;                     // new texts are still looked up in indice
        std::vector<std::unique_ptr<char[]>> bloques;   // the other texts as UTF-8, one after another
        std::uint32_t usado = 0;               // bytes used of the last block
        std::vector<QVariant> otros;           // values of any other type, as given
    };

    static Celda codifica(Columna &c, const QVariant &v);
    static Celda codifica_texto(Columna &c, const QString &s);
    static Celda codifica_utf8(Columna &c, const char *utf8, qsizetype bytes);
    static Celda comparte(Columna &c, const QString &s);
    static Celda otro(Columna &c, const QVariant &v);
    static void pon_celda(Columna &c, Celda x) {
        c.clase.push_back(x.clase);
        c.dato.push_back(x.dato);
    }

    std::vector<Columna> columnas_;
    int filas_ = 0;
};
