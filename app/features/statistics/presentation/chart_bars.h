#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvenna {

// The bars of one chart: a label and a value each, in the order drawn, and the top of
// the value axis, a round number with room above the tallest bar for its label.
class ChartBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page's controller makes the bars it shows.")
    // The category under each bar.
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)
    // The height of each bar.
    Q_PROPERTY(QList<int> values READ values NOTIFY valuesChanged)
    // The value axis ends here.
    Q_PROPERTY(int top READ top NOTIFY topChanged)

public:
    explicit ChartBars(QObject *parent = nullptr);

    QStringList labels() const { return m_labels; }
    QList<int> values() const { return m_values; }
    int top() const { return m_top; }

    void setBars(const QStringList &labels, const QList<int> &values);

signals:
    void labelsChanged();
    void valuesChanged();
    void topChanged();

private:
    QStringList m_labels;
    QList<int> m_values;
    int m_top = 1;
};

} // namespace orvenna
