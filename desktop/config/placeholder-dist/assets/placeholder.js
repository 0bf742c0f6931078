// Stand-in for the page until its build output exists.
document.getElementById("root").textContent = "ZelvantoChat: la interfaz aún no está construida.";
