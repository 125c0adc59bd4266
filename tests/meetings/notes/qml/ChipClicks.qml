import QtQuick
import Ondrel.Meetings

// Two citation chips, one numbered, counting the clicks of the first.
Row {
    property int runs: 0

    CitationChip {
        objectName: "numbered"
        citation: ({ kind: "file", ownerID: "12", title: "Lease.pdf", detail: "~/Documents" })
        number: 3
        action: function () { parent.runs += 1 }
    }
    CitationChip {
        objectName: "plain"
        citation: ({ kind: "transcript", ownerID: "m-1", title: "Vendor call", detail: "Transcript" })
    }
}
