pragma ComponentBehavior: Bound
import QtQuick
import QtCharts
import Orvenna.Ui
import Orvenna.Statistics

// One series of bars in the theme's colours: upright, or lying with the labels on the left.
ChartView {
    id: chart

    required property ChartBars bars
    property bool lying: false
    // The bars' meaning, for the legend-less chart and screen readers.
    property string seriesName

    antialiasing: true
    legend.visible: false
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    margins { left: 0; right: 0; top: 0; bottom: 0 }
    Accessible.name: seriesName

    BarCategoryAxis {
        id: categories

        categories: chart.bars.labels
        labelsColor: Theme.onSurfaceVariant
        labelsFont.pixelSize: 12
        gridVisible: false
        lineVisible: false
    }
    ValueAxis {
        id: amounts

        min: 0
        max: chart.bars.top
        tickCount: 3
        labelFormat: "%d"
        labelsColor: Theme.onSurfaceVariant
        labelsFont.pixelSize: 12
        gridLineColor: Theme.outlineVariant
        lineVisible: false
    }

    // A chart takes one kind of series for good: made once the axes exist.
    Component.onCompleted: {
        const series = chart.createSeries(chart.lying ? ChartView.SeriesTypeHorizontalBar : ChartView.SeriesTypeBar,
                                          chart.seriesName, chart.lying ? amounts : categories,
                                          chart.lying ? categories : amounts)
        series.barWidth = 0.7
        series.labelsVisible = true
        series.labelsPosition = AbstractBarSeries.LabelsOutsideEnd
        const bars = series.append(chart.seriesName, [])
        bars.values = Qt.binding(() => chart.bars.values)
        bars.color = Qt.binding(() => Theme.primary)
        bars.borderColor = Qt.binding(() => Theme.primary)
        bars.labelColor = Qt.binding(() => Theme.onSurface)
    }
}
