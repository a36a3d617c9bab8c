// The preview page's half of the editor bridge: the editor calls the four functions below with the
// theme's colours and the image templates to show; a click on a themed element posts its body.
// Nothing here reaches the network or stores anything.
(function () {
    'use strict';

    var root = document.documentElement;
    // Per image frame: the "--u:--d;u:d" pairing text of its track type.
    var pairings = new WeakMap();

    function decodeMap(base64) {
        try {
            // A plain loop: a mapping callback per character costs a full push several milliseconds.
            var text = atob(base64);
            var bytes = new Uint8Array(text.length);
            for (var i = 0; i < text.length; ++i)
                bytes[i] = text.charCodeAt(i);
            var map = JSON.parse(new TextDecoder().decode(bytes));
            return map !== null && typeof map === 'object' ? map : {};
        } catch (e) {
            return {};
        }
    }

    function post(name, body) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers[name])
            handlers[name].postMessage(body);
    }

    function frameRoot(frame) {
        try {
            var doc = frame.contentDocument;
            return doc && doc.documentElement ? doc : null;
        } catch (e) {
            return null; // not the page's own origin: leave it alone
        }
    }

    // The variables a template's ":root {" block declares.
    function declaredNames(doc) {
        var names = [];
        for (var s = 0; s < doc.styleSheets.length; ++s) {
            var rules = doc.styleSheets[s].cssRules;
            for (var r = 0; r < rules.length; ++r) {
                if (rules[r].selectorText !== ':root')
                    continue;
                for (var i = 0; i < rules[r].style.length; ++i) {
                    if (rules[r].style[i].lastIndexOf('--', 0) === 0)
                        names.push(rules[r].style[i]);
                }
            }
        }
        return names;
    }

    // Sets the variables of an element's style whose values differ from what it shows now; of two
    // values for one variable the later holds. Every value is read before the first is written: a
    // read after a write would make the page compute its styles again for each one, and a value set
    // again unchanged would still cost the page a full style pass.
    function setChanged(element, values) {
        var wanted = new Map();
        for (var i = 0; i < values.length; ++i)
            wanted.set(values[i][0], values[i][1]);
        var shown = getComputedStyle(element);
        var changed = [];
        wanted.forEach(function (value, name) {
            if (shown.getPropertyValue(name).trim() !== value.trim())
                changed.push([name, value]);
        });
        for (var c = 0; c < changed.length; ++c)
            element.style.setProperty(changed[c][0], changed[c][1]);
    }

    // The template's own variables take the page's values; a paired variable --u takes the value
    // of its track type's --d.
    function forward(frame) {
        var doc = frameRoot(frame);
        if (!doc)
            return;
        var page = getComputedStyle(root);
        var names = declaredNames(doc);
        var values = [];
        for (var i = 0; i < names.length; ++i) {
            var value = page.getPropertyValue(names[i]).trim();
            if (value)
                values.push([names[i], value]);
        }
        var pairs = (pairings.get(frame) || '').split(';');
        for (var p = 0; p < pairs.length; ++p) {
            var pair = pairs[p].split(':');
            if (pair.length !== 2)
                continue;
            var u = '--' + pair[0].replace(/^-+/, '');
            var d = '--' + pair[1].replace(/^-+/, '');
            var paired = page.getPropertyValue(d).trim();
            if (paired)
                values.push([u, paired]);
        }
        setChanged(doc.documentElement, values);
    }

    function forwardAll() {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i)
            forward(frames[i]);
    }

    function applyMap(map) {
        var values = [];
        for (var name in map) {
            if (Object.prototype.hasOwnProperty.call(map, name) && /^[0-9]+$/.test(name))
                values.push(['--' + name, String(map[name])]);
        }
        setChanged(root, values);
        forwardAll();
    }

    window.initializeVarColors = function (base64) { applyMap(decodeMap(base64)); };
    window.setVarColorValues = function (base64) { applyMap(decodeMap(base64)); };
    window.setVarColorValue = function (name, value) {
        if (/^--[0-9]+$/.test(name)) {
            root.style.setProperty(name, value);
            forwardAll();
        }
    };

    // Three lists of equal length: image entries, their template pages ("./..."), their pairings.
    window.updateSymbols = function (entries, pages, mappings) {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i) {
            var frame = frames[i];
            var at = entries.indexOf(frame.getAttribute('data-image'));
            if (at < 0 || typeof pages[at] !== 'string' || pages[at].lastIndexOf('./SVGImages/', 0) !== 0 ||
                pages[at].indexOf('..') >= 0)
                continue;
            pairings.set(frame, mappings[at] || '');
            if (frame.getAttribute('src') !== pages[at])
                frame.setAttribute('src', pages[at]);
            else
                forward(frame);
        }
    };

    document.addEventListener('DOMContentLoaded', function () {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i)
            frames[i].addEventListener('load', function (event) { forward(event.target); });
    });

    // The innermost element with a click body answers; the page itself does nothing else.
    document.addEventListener('click', function (event) {
        var target = event.target instanceof Element ? event.target.closest('[data-click]') : null;
        if (!target)
            return;
        event.preventDefault();
        event.stopPropagation();
        try {
            post('onClick', JSON.parse(target.getAttribute('data-click')));
        } catch (e) {
            // a malformed body is a page fault: post nothing
        }
    }, true);
})();
