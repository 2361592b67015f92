// Bench-only: added to a copy of the clock page. It stays idle while the bench measures and sends the
// page's own figures once, afterwards, to the loopback server the end-to-end tests use too (a report
// of kind "bench"). The bench prepends `var benchProbeConfig = {url, reportAfterReadyMs, fallbackMs};`.
(function () {
    "use strict";
    var cfg = window.benchProbeConfig;
    var root = document.documentElement;
    var readyAt = null;
    var sent = false;
    var fallback = setTimeout(send, cfg.fallbackMs);

    function send() {
        if (sent) {
            return;
        }
        sent = true;
        var marks = performance.getEntriesByName("tavrin-first-face");
        var body = JSON.stringify({
            kind: "bench",
            timeOrigin: performance.timeOrigin,
            firstFaceMark: marks.length ? marks[0].startTime : null,
            readyAt: readyAt,
            sentAt: performance.now(),
            stats: window.tavrinStats || null,
            userAgent: navigator.userAgent
        });
        try {
            if (navigator.sendBeacon && navigator.sendBeacon(cfg.url, body)) {
                return;
            }
        } catch (e) {
            // fall through to a plain request
        }
        var xhr = new XMLHttpRequest();
        xhr.open("POST", cfg.url);
        xhr.send(body);
    }

    function onReady() {
        readyAt = performance.now();
        clearTimeout(fallback);
        setTimeout(send, cfg.reportAfterReadyMs);
    }

    if (root.dataset.ready === "1") {
        onReady();
    } else {
        var observer = new MutationObserver(function () {
            if (root.dataset.ready === "1") {
                observer.disconnect();
                onReady();
            }
        });
        observer.observe(root, { attributes: true, attributeFilter: ["data-ready"] });
    }
})();
