#pragma once

// The cells of the provider hub (providers.h): each holds one value that views watch, its
// state (loading, failed or ready) and, while it loads again or after a failure, its last
// value. Three kinds feed a cell: a value read from a store or controller and followed
// (ValueProvider), the latest result of a live query (StreamProvider), and a computation
// over other cells (FutureProvider). All of it lives on the UI thread.

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include "data/archive/archive_repository.h"
#include "future_failure.h"

namespace kelvara {

// The failure of a provider, as awaitValue() hands it on: its message and, where it came from a
// query or a computation, that failure as it came (a database's may tell that another program
// held the file).
class ProviderError : public std::runtime_error
{
public:
    explicit ProviderError(const QString &message, std::exception_ptr cause = nullptr);
    QString message() const { return m_message; }
    const std::exception_ptr &cause() const { return m_cause; }

private:
    QString m_message;
    std::exception_ptr m_cause;
};

// Whether `failure`, as it came or as a provider handed it on, is a read or write that another
// program kept out of the archive (db::isBusyFailure): it may go through later as it is.
bool isKeptOutFailure(const std::exception_ptr &failure);

namespace detail {
template<class T, class = void>
struct HasEquality : std::false_type
{
};
template<class T>
struct HasEquality<T, std::void_t<decltype(std::declval<const T &>() == std::declval<const T &>())>>
    : std::true_type
{
};
} // namespace detail

// What every cell shares: its state and the change signal. A cell starts at its first read
// (status(), value(), watch(), awaitValue()) and is never released.
class ProviderBase : public QObject
{
    Q_OBJECT
public:
    enum class Status { loading, error, ready };

    Status status();
    bool isLoading() { return status() == Status::loading; }
    bool hasError() { return status() == Status::error; }
    bool isReady() { return status() == Status::ready; }
    // The failure's message while the status is error, else empty.
    QString error();
    // The failure as it came while the status is error (a database's may tell that another
    // program held the file), else null.
    std::exception_ptr failure();
    // Something watches the cell: a view, a dependant or a caller awaiting its value.
    bool isWatched() const;
    // Works a failed cell out again (a failure is an answer of its moment, not one to keep),
    // asking again the failed cells it was computed from first, down to the live query or
    // computation that failed; nothing while it loads or holds a value.
    void retry();

    // Calls `onChange` after every later change of the state or the value, for as long as
    // `receiver` lives; read the state as it is now yourself. Starts the cell.
    template<class Fn>
    QMetaObject::Connection watch(const QObject *receiver, Fn &&onChange)
    {
        ensureFresh();
        return connect(this, &ProviderBase::changed, receiver, std::forward<Fn>(onChange));
    }

Q_SIGNALS:
    void changed();

protected:
    explicit ProviderBase(QObject *parent);

    // Called once, at the first read, before the first compute().
    virtual void connectSources() {}
    // Works out the value anew from the current sources.
    virtual void compute() = 0;
    // Before a failed cell is worked out again: its failed sources retry.
    virtual void retrySources() {}

    // Starts the cell at its first read, and computes one marked out of date.
    void ensureFresh();

    // Each changes the state and tells the watchers, unless it is already so.
    void setLoading();
    void setFailed(const std::exception_ptr &failure);
    // The subclass stored a new value.
    void setReady();

    // Results of computations started under an earlier number are dropped.
    quint64 m_generation = 0;
    // Sources changed while nothing watched: compute at the next read.
    bool m_outOfDate = false;

private:
    Status m_status = Status::loading;
    QString m_error;
    std::exception_ptr m_failure;
    bool m_started = false;
};

// The read side of a cell with values of type T.
template<class T>
class Provider : public ProviderBase
{
public:
    using ValueType = T;

    // The last value, also while loading again or after a failure; null before the first.
    // Valid until the next change.
    const T *value()
    {
        ensureFresh();
        return m_value.get();
    }
    // The last value as held, for a view that keeps it past the next change (and tells one
    // value from the next by its address); null before the first.
    std::shared_ptr<const T> sharedValue()
    {
        ensureFresh();
        return m_value;
    }
    // The last value, or `fallback` before the first.
    T valueOr(T fallback)
    {
        const T *v = value();
        return v ? *v : std::move(fallback);
    }

    // The value now when the cell is ready, else the next value or failure it gets (failing
    // with ProviderError). Cancelled when `context` is destroyed first.
    QFuture<T> awaitValue(const QObject *context);

protected:
    using ProviderBase::ProviderBase;

    void setValue(T value)
    {
        m_value = std::make_shared<const T>(std::move(value));
        setReady();
    }
    // For plain values made off the UI thread: the old one, which may be large (20,000 rows,
    // a planner), is freed off the UI thread too.
    void replaceValue(std::shared_ptr<const T> value)
    {
        if (m_value && m_value != value)
            QThreadPool::globalInstance()->start([old = std::move(m_value)] {});
        m_value = std::move(value);
        setReady();
    }
    bool holds(const T &value) const
    {
        if constexpr (detail::HasEquality<T>::value)
            return m_value && *m_value == value;
        else
            return false;
    }

private:
    // Shared, never changed once set: a value made off the UI thread arrives without a copy.
    std::shared_ptr<const T> m_value;
};

// A value read from a store, controller or other cell, and read again whenever one of the
// notifiers it follows signals. Always ready once read.
template<class T>
class ValueProvider : public Provider<T>
{
public:
    // Registers the notifiers the read depends on; they are replaced at every read.
    class Follow
    {
    public:
        template<class Sender, class Signal>
        void operator()(const Sender *sender, Signal signal)
        {
            m_cell->m_follows.append(
                QObject::connect(sender, signal, m_cell, [cell = m_cell] { cell->compute(); }));
        }

    private:
        friend class ValueProvider;
        explicit Follow(ValueProvider *cell)
            : m_cell(cell)
        {
        }
        ValueProvider *m_cell;
    };
    using Read = std::function<T(Follow &follow)>;

    ValueProvider(Read read, QObject *parent)
        : Provider<T>(parent)
        , m_read(std::move(read))
    {
    }

    const T &current() { return *this->value(); }

protected:
    void compute() override
    {
        for (const QMetaObject::Connection &c : std::exchange(m_follows, {}))
            QObject::disconnect(c);
        Follow follow(this);
        T next = m_read(follow);
        if (!this->holds(next) || !this->isReady())
            this->setValue(std::move(next));
    }

private:
    Read m_read;
    QList<QMetaObject::Connection> m_follows;
};

// The latest result of a live query of the current archive repository. Subscribes at its
// first read and keeps the subscription; a new repository (the archive was replaced) means
// a new subscription, loading until its first result.
template<class T>
class StreamProvider : public Provider<T>
{
public:
    using Watch = db::LiveQueryId (archive::ArchiveRepository::*)(const QObject *, archive::LiveResult<T>,
                                                                   archive::LiveError);

    StreamProvider(ValueProvider<std::shared_ptr<archive::ArchiveRepository>> *repository, Watch watch,
                   QObject *parent)
        : Provider<T>(parent)
        , m_repositoryCell(repository)
        , m_watch(watch)
    {
    }

protected:
    void connectSources() override
    {
        m_repositoryCell->status(); // started before it is followed: its first value is no change
        QObject::connect(m_repositoryCell, &ProviderBase::changed, this, [this] {
            if (m_repositoryCell->current() != m_repository)
                compute();
        });
    }

    void compute() override
    {
        // The old repository's queries stop first, so nothing of it arrives later.
        if (m_repository)
            m_repository->cancelWatch(m_query);
        m_repository = m_repositoryCell->current();
        const quint64 generation = ++this->m_generation;
        this->setLoading();
        m_query = (m_repository.get()->*m_watch)(
            this,
            [this, generation](const T &value) {
                if (generation == this->m_generation)
                    this->replaceValue(std::make_shared<const T>(value));
            },
            [this, generation](const std::exception_ptr &failure) {
                if (generation == this->m_generation)
                    this->setFailed(failure);
            });
    }

private:
    ValueProvider<std::shared_ptr<archive::ArchiveRepository>> *m_repositoryCell;
    Watch m_watch;
    std::shared_ptr<archive::ArchiveRepository> m_repository;
    db::LiveQueryId m_query = 0;
};

// A value computed from the values of other cells, asynchronously. Waits while any input
// loads, fails with an input's failure, and computes again when an input changes: at once
// when something watches it, else at its next read.
template<class T>
class FutureProvider : public Provider<T>
{
public:
    // Called only when every input is ready; reads their values. Run heavy work on plain
    // values off the UI thread and return its future.
    using Compute = std::function<QFuture<T>()>;
    // The same, for a computation that may hand back the value it holds (sharedValue()) when
    // its inputs changed in nothing it reads.
    using ComputeShared = std::function<QFuture<std::shared_ptr<const T>>()>;

    FutureProvider(QList<ProviderBase *> inputs, Compute compute, QObject *parent)
        : FutureProvider(std::move(inputs), ComputeShared([compute = std::move(compute)] {
                             // Wrapped where the value was made, so that the UI thread never copies it.
                             return compute().then(QtFuture::Launch::Sync, [](T value) {
                                 return std::make_shared<const T>(std::move(value));
                             });
                         }),
                         parent)
    {
    }

    FutureProvider(QList<ProviderBase *> inputs, ComputeShared compute, QObject *parent)
        : Provider<T>(parent)
        , m_inputs(std::move(inputs))
        , m_compute(std::move(compute))
    {
    }

protected:
    void connectSources() override
    {
        for (ProviderBase *input : m_inputs) {
            input->status(); // started before it is followed: its first value is no change
            QObject::connect(input, &ProviderBase::changed, this, [this] { inputChanged(); });
        }
    }

    void compute() override;
    void retrySources() override
    {
        for (ProviderBase *input : m_inputs) {
            if (input->hasError())
                input->retry();
        }
    }

private:
    void inputChanged();

    QList<ProviderBase *> m_inputs;
    ComputeShared m_compute;
    bool m_scheduled = false;
};

// --- implementation ---

namespace detail {
QString messageOf(std::exception_ptr error);
}

template<class T>
QFuture<T> Provider<T>::awaitValue(const QObject *context)
{
    switch (status()) {
    case Status::ready:
        return QtFuture::makeReadyFuture(T(*m_value)); // an rvalue: a list is one result, not many
    case Status::error:
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(ProviderError(error(), failure())));
    case Status::loading:
        break;
    }
    struct Waiting
    {
        QPromise<T> promise;
        QMetaObject::Connection onChange;
        QMetaObject::Connection onGone;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->promise.start();
    waiting->onChange = QObject::connect(this, &ProviderBase::changed, context, [this, waiting] {
        if (status() == Status::loading)
            return;
        QObject::disconnect(waiting->onChange);
        QObject::disconnect(waiting->onGone);
        if (status() == Status::ready)
            waiting->promise.addResult(*m_value);
        else
            waiting->promise.setException(std::make_exception_ptr(ProviderError(error(), failure())));
        waiting->promise.finish();
    });
    waiting->onGone = QObject::connect(context, &QObject::destroyed, this, [waiting] {
        QObject::disconnect(waiting->onChange);
        waiting->promise.future().cancel();
        waiting->promise.finish();
    });
    return waiting->promise.future();
}

template<class T>
void FutureProvider<T>::inputChanged()
{
    ++this->m_generation; // a computation running now works on old inputs
    if (!this->isWatched()) {
        this->m_outOfDate = true;
        return;
    }
    this->setLoading();
    // Inputs that change together (a replaced catalogue) give one computation.
    if (!m_scheduled) {
        m_scheduled = true;
        QMetaObject::invokeMethod(this, [this] {
            m_scheduled = false;
            compute();
        }, Qt::QueuedConnection);
    }
}

template<class T>
void FutureProvider<T>::compute()
{
    const quint64 generation = ++this->m_generation;
    for (ProviderBase *input : m_inputs) {
        switch (input->status()) {
        case ProviderBase::Status::loading:
            this->setLoading();
            return;
        case ProviderBase::Status::error:
            this->setFailed(input->failure());
            return;
        case ProviderBase::Status::ready:
            break;
        }
    }
    QFuture<std::shared_ptr<const T>> running;
    try {
        running = m_compute();
    } catch (...) {
        this->setFailed(std::current_exception());
        return;
    }
    if (!running.isFinished())
        this->setLoading();
    const auto fail = [this, generation](std::exception_ptr error) {
        if (generation == this->m_generation)
            this->setFailed(error);
    };
    onFailure(running.then(this,
                           [this, generation](std::shared_ptr<const T> value) {
                               if (generation == this->m_generation)
                                   this->replaceValue(std::move(value));
                           }),
              this, [fail] { fail(std::current_exception()); })
        .onCanceled(this, [fail] {
            fail(std::make_exception_ptr(ProviderError(QStringLiteral("The computation was cancelled."))));
        });
}

} // namespace kelvara
