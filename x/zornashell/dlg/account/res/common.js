// Shared pieces of the program's own pages: the script error handler.

// Script errors go to the service's log, never to the user.
window.onerror = function (message, url, line) {
    try {
        var request = new ActiveXObject("Microsoft.XMLHTTP");
        request.open("POST", "/zweb/log/", true);
        request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
        request.send("msg=" + encodeURIComponent(message + " Url:" + url + " lineNumber:" + line));
    } catch (e) {
    }
    return true;
};

