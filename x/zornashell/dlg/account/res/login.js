// The QQ entry page: the link starts the login in the program, which answers by asking the page
// to open QQ's authorisation address in the hidden frame (through the service's window page).

var SERVICE_ROOT = "https://www.tessaly.example";

function qqLogin() {
    try {
        window.external.QQLogin();
    } catch (e) {
    }
}

function randomDigits(count) {
    var text = "";
    for (var i = 0; i < count; ++i)
        text += Math.floor(Math.random() * 10);
    return text;
}

function OpenNewWindow(url) {
    var params;
    try {
        params = window.external.GetLoginParams();
    } catch (e) {
        params = undefined;
    }
    var userId = params ? params.userId : undefined;
    var address = SERVICE_ROOT + "/api.php?ac=oauth&op=tencent&act=oauthopenwin&qqurl=" + encodeURIComponent(url) +
                  "&flag=" + randomDigits(5) + "&fromLogin=index_login&userId=" + userId;
    var frame = document.getElementById("lynxaQQLoginIframe");
    if (frame)
        frame.src = address;
}
