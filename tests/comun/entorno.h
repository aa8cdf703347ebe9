#pragma once
// Test fixture: a fresh program folder (a copy of the built one) in a temporary
// folder, message boxes answered from a queue, pauses set to zero.
// With TORNAVEL_PRUEBAS_PG set (the tests named *_pg, run inside pg_virtualenv) the
// companies live on the PostgreSQL server of the environment instead, in a database of
// the fixture's own that goes with it.

#include "app/mensajes.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>

class Entorno {
public:
    // Copies build/program (databases, templates, help) into a temporary folder
    // and makes it the program folder.
    Entorno();
    ~Entorno();

    QString carpeta() const;   // program folder, ends with '/'

    // Queues the answers to the next message boxes; without a queued answer a box
    // is answered with Aceptar / Si and the text "" (and noted in registro()).
    void responde(mensajes::Respuesta r, const QString &texto = {});
    QList<mensajes::Mensaje> &mostrados();
    QStringList textos() const;  // texts of every box shown
    void olvida();               // clears what was shown

    // Creates a company-year without the form: folder, template copy, templates,
    // index row and company details; opens it when it is the first (or abrir is true).
    QString crea_empresa(const QString &nombre, int anyo = 2026, bool abrir = true);

    // The tests run against the server (TORNAVEL_PRUEBAS_PG).
    static bool en_servidor();

    // A write that fails half way: every insert into `tabla` (those meeting `cuando`, a
    // condition on NEW, when given) fails with "disco lleno" on the open company, in the
    // engine's own way, until quita_fallo.
    static void falla_al_insertar(const QString &tabla, const QString &cuando = {});
    static void quita_fallo(const QString &tabla);

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString basedatos_;
    std::deque<mensajes::Contestacion> respuestas_;
};

// An environment variable set for one scope (HOME, XDG_DATA_HOME of a new user).
class VariableEntorno {
public:
    VariableEntorno(const char *nombre, const QString &valor);
    ~VariableEntorno();
    VariableEntorno(const VariableEntorno &) = delete;
    VariableEntorno &operator=(const VariableEntorno &) = delete;

private:
    const char *nombre_;
    QByteArray antes_;
};

// Runs pending events (deferred deletes included).
void procesa_eventos();
