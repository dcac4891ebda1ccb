pragma ComponentBehavior: Bound
import QtQuick

// A small four-colour "G", drawn.
Canvas {
    implicitWidth: 18
    implicitHeight: 18

    onPaint: {
        const ctx = getContext("2d")
        const c = width / 2
        const r = width * 0.39
        ctx.reset()
        ctx.lineWidth = width * 0.2
        const arcs = [["#EA4335", -2.45, -0.75], ["#4285F4", -0.75, 0.55], ["#34A853", 0.55, 2.3], ["#FBBC05", 2.3, 3.85]]
        for (const [colour, from, to] of arcs) {
            ctx.strokeStyle = colour
            ctx.beginPath()
            ctx.arc(c, c, r, from, to, false)
            ctx.stroke()
        }
        ctx.fillStyle = "#4285F4"
        ctx.fillRect(c, c - width * 0.1, r + width * 0.1, width * 0.2)
    }
}
